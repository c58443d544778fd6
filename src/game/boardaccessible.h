// What assistive technology sees of the board: a group of nine cells that are
// always there, each a button named by its place and top block, and no blocks.
#pragma once

// Once per program, before the board's interface is first asked for.
void installBoardAccessibility();
