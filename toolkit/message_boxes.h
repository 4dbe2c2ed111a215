#pragma once
// Ready-made dialogs: a one-line message and a yes/no question, centred on the screen.
#include "support/counted_string.h"

void MessageBox(const CountedString& text, bool modal);
bool ConfirmBox(const CountedString& question);
