<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fi_FI" sourcelanguage="en">
<context>
    <name>Application</name>
    <message>
        <source>no display could be opened: start the game in a graphical session (X11 or Wayland).</source>
        <translation>näyttöä ei voitu avata: käynnistä peli graafisessa istunnossa (X11 tai Wayland).</translation>
    </message>
</context>
</TS>
