#pragma once

// Reads a PDF back with poppler's tools, as another reader would: its text, its pages with
// the place of every text line, its fonts.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

struct TPdfLine
{
    double Top = 0;
    double Bottom = 0;
    double Left = 0;
    QString Text; // the line's words joined by blanks
};

struct TPdfPage
{
    double Width = 0;
    double Height = 0;
    std::vector<TPdfLine> Lines; // top to bottom
};

// What a tool printed; a test failure when it did not run or failed.
inline QByteArray runPoppler(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << tool.toStdString() << " did not start (poppler-utils missing?)";
        return {};
    }
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << tool.toStdString()
                      << " did not finish within a minute: " << process.errorString().toStdString();
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        ADD_FAILURE() << tool.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

inline QString pdfText(const QString& pdf)
{
    return QString::fromUtf8(
        runPoppler(QStringLiteral("pdftotext"),
                   {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")}));
}

inline std::vector<TPdfPage> pdfPages(const QString& pdf)
{
    QXmlStreamReader xml(runPoppler(QStringLiteral("pdftotext"),
                                    {QStringLiteral("-bbox-layout"), QStringLiteral("-enc"),
                                     QStringLiteral("UTF-8"), pdf, QStringLiteral("-")}));
    std::vector<TPdfPage> pages;
    const auto number = [&](const char* name) {
        return xml.attributes().value(QLatin1String(name)).toDouble();
    };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"page") {
            pages.push_back({number("width"), number("height"), {}});
        } else if (xml.name() == u"line" && !pages.empty()) {
            pages.back().Lines.push_back({number("yMin"), number("yMax"), number("xMin"), {}});
        } else if (xml.name() == u"word" && !pages.empty() && !pages.back().Lines.empty()) {
            QString& text = pages.back().Lines.back().Text;
            if (!text.isEmpty())
                text += u' ';
            text += xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    for (TPdfPage& page : pages)
        std::stable_sort(page.Lines.begin(), page.Lines.end(),
                         [](const TPdfLine& a, const TPdfLine& b) { return a.Top < b.Top; });
    return pages;
}

// The page's lines that stand side by side joined into one, left to right, as a reader sees
// a row of the page (pdftotext splits a row at wide gaps).
inline std::vector<TPdfLine> visualRows(const TPdfPage& page)
{
    std::vector<TPdfLine> rows;
    std::vector<TPdfLine> row;
    const auto flush = [&] {
        if (row.empty())
            return;
        std::sort(row.begin(), row.end(),
                  [](const TPdfLine& a, const TPdfLine& b) { return a.Left < b.Left; });
        TPdfLine joined = row.front();
        for (size_t i = 1; i < row.size(); ++i) {
            joined.Text += u' ' + row[i].Text;
            joined.Bottom = std::max(joined.Bottom, row[i].Bottom);
        }
        rows.push_back(joined);
        row.clear();
    };
    for (const TPdfLine& line : page.Lines) {
        if (!row.empty() && line.Top - row.front().Top > 1)
            flush();
        row.push_back(line);
    }
    flush();
    return rows;
}

inline int pdfInfoPages(const QString& pdf)
{
    const QString info = QString::fromUtf8(runPoppler(QStringLiteral("pdfinfo"), {pdf}));
    for (const QString& line : info.split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The text without any blank, line break or ideographic space, so that a phrase is found
// however a reader spaced it.
inline QString squeezed(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}
