#pragma once
// Tooltips with the unit and valid range of every input, and the read-only
// outputs out of the Tab order (still selectable with the mouse, to copy).

class TForm1;

void add_field_help(TForm1& form);
