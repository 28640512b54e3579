/*
 * Measures text by adding one or two bytes per character straight from the UTF-16 units, with no
 * converter involved, so the counts do not depend on what available() reports. Both loops must
 * charge a surrogate pair the same two bytes, or a fitted prefix could measure longer than its
 * limit.
 */
#include "base/Cp936.h"

#include <QStringEncoder>

namespace cp936 {

namespace {
qsizetype charBytes(char16_t unit)
{
    return unit < 0x80 ? 1 : 2;
}
} // namespace

qsizetype byteLength(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isLowSurrogate(u) && i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()))
            continue; // second half of a pair already counted
        bytes += charBytes(u);
    }
    return bytes;
}

qsizetype prefixFitting(QStringView text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t u = text[i].unicode();
        const qsizetype units = (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
                                 QChar::isLowSurrogate(text[i + 1].unicode()))
                                    ? 2
                                    : 1;
        const qsizetype need = charBytes(u);
        // With maxBytes 3, "中文" stops here at the second character (2 + 2 > 3) and the result is
        // 1.
        if (bytes + need > maxBytes)
            break;
        bytes += need;
        i += units;
    }
    return i;
}

bool available()
{
    return QStringEncoder("GBK").isValid();
}

} // namespace cp936
