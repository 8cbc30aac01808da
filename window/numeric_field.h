#pragma once
// What the toolkit's text adds to the number rules of model/core/number_text.

#include <QString>

#include <string>

namespace varkon {

// The text as QLocale::c() reads a number in it: blanks of every kind around
// it dropped, and the minus sign U+2212 (as pasted from a document) taken for
// "-". For parse_decimal with a decimal comma, the rule of the Studies page
// fields and of `varkon report`'s options.
std::string number_text_of(const QString& text);

// fixed_text for a widget: rounded as everywhere else in the program (halves
// to even), where QString::number would round halves up.
QString fixed_qtext(double value, int decimals);

}  // namespace varkon
