// The toolkit's text and the number rules: field text as number text (the Unicode minus read as "-"), and
// fixed-point text as a QString.

#include "window/numeric_field.h"

#include "model/core/number_text.h"

namespace varkon {

std::string number_text_of(const QString& text) {
    return text.trimmed().replace(QChar(0x2212), QLatin1Char('-')).toStdString();
}

QString fixed_qtext(double value, int decimals) { return QString::fromStdString(fixed_text(value, decimals)); }

}  // namespace varkon
