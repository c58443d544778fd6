"""When each word of an utterance begins, as espeak-ng speaks it for Orca: the same
text, in the language and at the rate Orca asked speech-dispatcher for, synthesised
through espeak-ng's own library, whose word events give each word's place in the
sound. Orca's debug output says what it sent and the settings; the sound itself goes
to the session's null sink, where nothing can tell one word from the next."""

import ctypes


MODULE_CONFIG = "/etc/speech-dispatcher/modules/espeak-ng.conf"


class _Event(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("unique_identifier", ctypes.c_uint), ("text_position", ctypes.c_int),
                ("length", ctypes.c_int), ("audio_position", ctypes.c_int), ("sample", ctypes.c_int),
                ("user_data", ctypes.c_void_p), ("id", ctypes.c_char * 8)]


_CALLBACK = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_short), ctypes.c_int, ctypes.POINTER(_Event))
_WORD, _SYNCHRONOUS, _UTF8, _POS_CHARACTER, _RATE = 1, 2, 1, 1, 1


def words_per_minute(rate):
    """speech-dispatcher's rate (-100 to 100) as espeak-ng's module turns it into words
    a minute, by the module's own configuration."""
    config = {"EspeakMinRate": 80, "EspeakNormalRate": 170, "EspeakMaxRate": 390}
    try:
        with open(MODULE_CONFIG) as lines:
            for line in lines:
                parts = line.split()
                if len(parts) == 2 and parts[0] in config:
                    config[parts[0]] = int(parts[1])
    except OSError:
        pass
    normal = config["EspeakNormalRate"]
    if rate < 0:
        return int(normal + (normal - config["EspeakMinRate"]) * rate / 100)
    return int(normal + (config["EspeakMaxRate"] - normal) * rate / 100)


class Voice:
    def __init__(self):
        self._lib = ctypes.CDLL("libespeak-ng.so.1")
        self._words = []
        self._callback = _CALLBACK(self._collect)
        if self._lib.espeak_Initialize(_SYNCHRONOUS, 0, None, 0) <= 0:
            raise OSError("espeak-ng did not start")
        self._lib.espeak_SetSynthCallback(self._callback)

    def _collect(self, _wave, _samples, events):
        i = 0
        while events[i].type != 0:
            if events[i].type == _WORD:
                self._words.append((events[i].text_position - 1, events[i].audio_position / 1000))
            i += 1
        return 0

    def onsets(self, text, language, rate):
        """(character offset of the word in text, seconds from the start) for each word."""
        self._lib.espeak_SetVoiceByName(language.split("-")[0].encode())
        self._lib.espeak_SetParameter(_RATE, words_per_minute(rate), 0)
        self._words = []
        data = text.encode()
        self._lib.espeak_Synth(data, len(data) + 1, 0, _POS_CHARACTER, 0, _UTF8, None, None)
        self._lib.espeak_Synchronize()
        return list(self._words)

    def onset_at(self, text, offset, language, rate):
        """Seconds from the utterance's start to the word at character offset."""
        for place, seconds in self.onsets(text, language, rate):
            if place >= offset:
                return seconds
        raise ValueError(f"no word at {offset} in {text!r}")
