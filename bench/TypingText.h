#pragma once

#include <QString>

// The typing benchmarks' memo text: 9 line breaks (two bytes each, as CR LF), 990 Chinese
// characters and one ASCII character, 1999 bytes of code page 936 under a 2000-byte limit.
inline constexpr int kTypingLimit = 2000;

inline QString NearlyFullTypingText()
{
    const QString hanzi = QStringLiteral("环境保护科研课题申报项目研究内容与预期成果");
    QString text;
    for (int line = 0; line < 10; ++line) {
        if (line > 0)
            text += QStringLiteral("\r\n");
        for (int i = 0; i < 99; ++i)
            text += hanzi[(line * 7 + i) % hanzi.size()];
    }
    return text + u'.';
}
