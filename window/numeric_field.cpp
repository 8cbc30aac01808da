#include "window/numeric_field.h"

namespace varkon {

std::string number_text_of(const QString& text) {
    return text.trimmed().replace(QChar(0x2212), QLatin1Char('-')).toStdString();
}

}  // namespace varkon
