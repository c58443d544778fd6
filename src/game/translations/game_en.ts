<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="fi_FI">
<context>
    <name>AboutBox</name>
    <message>
        <source>Tietoja Vormasta</source>
        <translation>About Vormat</translation>
    </message>
    <message>
        <source>Vormat</source>
        <translation>Vormat</translation>
    </message>
    <message>
        <source>Koodaus, grafiikka ja äänet</source>
        <translation>Code, graphics and sounds</translation>
    </message>
    <message>
        <source>Vormat tiimi</source>
        <translation>the Vormat team</translation>
    </message>
    <message>
        <source>Ohje. Yritä saada tavoitepistesumma klikkailemalla numeroituja vormia. Jos tavoite arvo ylittyy, pisteesi vähenevät ja kenelläkään ei ole enää hauskaa...</source>
        <translation>Rules. Try to reach the target sum by clicking the numbered blocks. If you go past the target, your points go down and nobody has fun any more...</translation>
    </message>
    <message>
        <source>SELVÄ!</source>
        <translation>Got it!</translation>
    </message>
</context>
<context>
    <name>Board</name>
    <message>
        <source>Pelilauta</source>
        <translation>Board</translation>
    </message>
    <message>
        <source>%1, rivi %2 sarake %3</source>
        <translation>%1, row %2 column %3</translation>
    </message>
    <message>
        <source>tyhjä</source>
        <translation>empty</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Pisteet %1</source>
        <translation>Score %1</translation>
    </message>
    <message>
        <source>Kenttä %1</source>
        <translation>Level %1</translation>
    </message>
    <message>
        <source>Tavoite %1</source>
        <translation>Target %1</translation>
    </message>
    <message>
        <source>Summa %1</source>
        <translation>Sum %1</translation>
    </message>
    <message>
        <source>Tiedosto</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Ohje</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Uusi</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Lopeta</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Tietoja</source>
        <translation>About</translation>
    </message>
    <message>
        <source>KENTTÄ</source>
        <translation>LEVEL</translation>
    </message>
    <message>
        <source>TAVOITE</source>
        <translation>TARGET</translation>
    </message>
    <message>
        <source>SUMMA</source>
        <translation>SUM</translation>
    </message>
</context>
<context>
    <name>Narration</name>
    <message>
        <source>miinus %1</source>
        <translation>minus %1</translation>
    </message>
    <message>
        <source>Uusi peli, pisteet %1, tavoite %2, kenttä %3.</source>
        <translation>New game, score %1, target %2, level %3.</translation>
    </message>
    <message>
        <source>Tyhjä.</source>
        <translation>Empty.</translation>
    </message>
    <message>
        <source>Peli päättyi.</source>
        <translation>Game over.</translation>
    </message>
    <message>
        <source>Summa %1, jäljellä %2.</source>
        <translation>Sum %1, %2 to go.</translation>
    </message>
    <message>
        <source>Ruutu tyhjä.</source>
        <translation>Cell empty.</translation>
    </message>
    <message>
        <source>Alla %1.</source>
        <translation>Beneath %1.</translation>
    </message>
    <message>
        <source>Osui %1</source>
        <translation>Hit %1</translation>
    </message>
    <message>
        <source>Yli %1</source>
        <translation>Over %1</translation>
    </message>
    <message>
        <source>Tyhjeni %1</source>
        <translation>Ran out %1</translation>
    </message>
    <message>
        <source>tavoite %1, kenttä %2.</source>
        <translation>target %1, level %2.</translation>
    </message>
    <message>
        <source>Kohdalla %1.</source>
        <translation>Cursor on %1.</translation>
    </message>
    <message>
        <source>Pisteet %1, kenttä %2, tavoite %3, summa %4.</source>
        <translation>Score %1, level %2, target %3, sum %4.</translation>
    </message>
    <message>
        <source>Reuna.</source>
        <translation>Edge.</translation>
    </message>
    <message>
        <source>Uusi peli Enter.</source>
        <translation>New game Enter.</translation>
    </message>
    <message>
        <source>Uusi peli F10 ja Enter.</source>
        <translation>New game F10 then Enter.</translation>
    </message>
</context>
</TS>
