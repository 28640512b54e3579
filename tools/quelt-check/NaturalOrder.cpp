#include "NaturalOrder.h"

namespace {

// The end of the run of digits that starts at i.
qsizetype digitsEnd(QStringView text, qsizetype i)
{
    while (i < text.size() && text[i].isDigit())
        ++i;
    return i;
}

// The first digit of a run that is not a leading zero (the last digit of an all-zero run).
qsizetype significant(QStringView text, qsizetype from, qsizetype end)
{
    while (from + 1 < end && text[from].digitValue() == 0)
        ++from;
    return from;
}

} // namespace

int NaturalCompare(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    int zeros = 0; // the first run whose value is the same but not its leading zeros
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype endA = digitsEnd(a, i);
            const qsizetype endB = digitsEnd(b, j);
            const qsizetype fromA = significant(a, i, endA);
            const qsizetype fromB = significant(b, j, endB);
            // The longer number, without its leading zeros, is the larger.
            if (endA - fromA != endB - fromB)
                return endA - fromA < endB - fromB ? -1 : 1;
            for (qsizetype k = 0; k < endA - fromA; ++k) {
                const int da = a[fromA + k].digitValue();
                const int db = b[fromB + k].digitValue();
                if (da != db)
                    return da < db ? -1 : 1;
            }
            if (zeros == 0 && endA - i != endB - j)
                zeros = endA - i < endB - j ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i].unicode() < b[j].unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return zeros != 0 ? zeros : a.compare(b);
}

bool NaturalPathLess(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i <= a.size() && j <= b.size()) {
        qsizetype endA = a.indexOf(u'/', i);
        qsizetype endB = b.indexOf(u'/', j);
        if (endA < 0)
            endA = a.size();
        if (endB < 0)
            endB = b.size();
        if (const int order = NaturalCompare(a.sliced(i, endA - i), b.sliced(j, endB - j)))
            return order < 0;
        i = endA + 1;
        j = endB + 1;
    }
    // One is a folder of the other: the folder first.
    return i > a.size() && j <= b.size();
}
