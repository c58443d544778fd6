<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="fi_FI">
<context>
    <name>Board</name>
    <message>
        <source>Pelilauta</source>
        <translation>Board</translation>
    </message>
    <message>
        <source>Rivi %1, sarake %2: %3</source>
        <translation>Row %1, column %2: %3</translation>
    </message>
    <message>
        <source>Rivi %1, sarake %2: tyhjä</source>
        <translation>Row %1, column %2: empty</translation>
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
</context>
<context>
    <name>Narration</name>
    <message>
        <source>Otit %1. Summa %2, tavoite %3.</source>
        <translation>You took %1. Sum %2, target %3.</translation>
    </message>
    <message>
        <source>Alla %1.</source>
        <translation>Beneath it, %1.</translation>
    </message>
    <message>
        <source>Ruutu on nyt tyhjä.</source>
        <translation>The cell is empty now.</translation>
    </message>
    <message>
        <source>Tavoite saavutettu, %1 pistettä lisää: pisteet %2, uusi tavoite %3.</source>
        <translation>Target met, %1 points more: score %2, new target %3.</translation>
    </message>
    <message>
        <source>Tavoite saavutettu, %1 pistettä lisää: pisteet %2.</source>
        <translation>Target met, %1 points more: score %2.</translation>
    </message>
    <message>
        <source>Tavoite ylittyi, %1 pistettä pois: pisteet %2, uusi tavoite %3.</source>
        <translation>Target passed, %1 points off: score %2, new target %3.</translation>
    </message>
    <message>
        <source>Tavoite ylittyi, %1 pistettä pois: pisteet %2.</source>
        <translation>Target passed, %1 points off: score %2.</translation>
    </message>
    <message>
        <source>Peli päättyi, pisteet %1.</source>
        <translation>Game over, score %1.</translation>
    </message>
    <message>
        <source>Uusi peli: pisteet %1, tavoite %2.</source>
        <translation>New game: score %1, target %2.</translation>
    </message>
</context>
</TS>
