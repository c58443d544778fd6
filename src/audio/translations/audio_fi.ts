<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fi_FI" sourcelanguage="en">
<context>
    <name>WaveDecoder</name>
    <message>
        <source>The sound file &quot;%1&quot; was not found.</source>
        <translation>Äänitiedostoa &quot;%1&quot; ei löytynyt.</translation>
    </message>
    <message>
        <source>The sound file &quot;%1&quot; cannot be read.</source>
        <translation>Äänitiedostoa &quot;%1&quot; ei voi lukea.</translation>
    </message>
    <message>
        <source>The sound file &quot;%1&quot; is empty.</source>
        <translation>Äänitiedosto &quot;%1&quot; on tyhjä.</translation>
    </message>
    <message>
        <source>The sound file &quot;%1&quot; is not a wave file.</source>
        <translation>Äänitiedosto &quot;%1&quot; ei ole wave-tiedosto.</translation>
    </message>
    <message>
        <source>The sound file &quot;%1&quot; is truncated.</source>
        <translation>Äänitiedosto &quot;%1&quot; katkeaa kesken.</translation>
    </message>
    <message>
        <source>The sound file &quot;%1&quot; is damaged.</source>
        <translation>Äänitiedosto &quot;%1&quot; on vioittunut.</translation>
    </message>
    <message>
        <source>The sound file &quot;%1&quot; uses a wave format that is not supported.</source>
        <translation>Äänitiedoston &quot;%1&quot; wave-muotoa ei tueta.</translation>
    </message>
    <message>
        <source>The sound file &quot;%1&quot; is too long for a sound cue.</source>
        <translation>Äänitiedosto &quot;%1&quot; on liian pitkä äänimerkiksi.</translation>
    </message>
    <message>
        <source>The sound file &quot;%1&quot; is too large.</source>
        <translation>Äänitiedosto &quot;%1&quot; on liian suuri.</translation>
    </message>
    <message>
        <source>The sound file &quot;%1&quot; cannot be converted to the game&apos;s sound format.</source>
        <translation>Äänitiedostoa &quot;%1&quot; ei voi muuntaa pelin äänimuotoon.</translation>
    </message>
</context>
</TS>
