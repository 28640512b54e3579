// The real window as a screen reader reads it over the AT-SPI bus: every field of the sheet
// found by its title (a list, which Qt names by its current item, by the caption it is
// labelled by), the required ones described "必填", the buttons by their captions without
// blanks; text set through the bus kept to the fields' limits; a message box read as its
// text.
#include "XServer.h"

#include "application/FieldTable.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

#include <X11/Xlib.h>

namespace {

struct TNode
{
    QString Role;
    QString Name;
    QString Description;
    QStringList LabelledBy;
};

// Reads the window once for all the cases: a run of the program, its bus and its display.
class ScreenReader : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        failure.clear();
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty() ||
            !QFileInfo::exists(QStringLiteral("/usr/lib/python3/dist-packages/pyatspi"))) {
            skipped = true;
            return;
        }
        const XServer server;
        // Held open for the whole run: Xvfb resets when its last client goes, and a client
        // that connects then (the program, after the bus's launcher came and went) fails.
        Display* held =
            server.running() ? XOpenDisplay(server.display().toLocal8Bit().constData()) : nullptr;
        if (!held) {
            failure = "Xvfb did not start";
            return;
        }
        const std::unique_ptr<Display, int (*)(Display*)> closer(held, XCloseDisplay);
        QProcess reader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), server.display());
        // The bus's launcher reads its settings' schemas from the system's data folders,
        // which the tests' main points elsewhere.
        env.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
        reader.setProcessEnvironment(env);
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        reader.start(QStringLiteral("dbus-run-session"),
                     {QStringLiteral("--"), QStringLiteral("/usr/bin/python3"),
                      QStringLiteral(QUELT_SCREEN_READER), QStringLiteral(QUELT_BINARY)});
        if (!reader.waitForFinished(120000) || reader.exitCode() != 0) {
            failure = "the reader failed on " + server.display().toStdString() + ": " +
                      reader.readAllStandardOutput().toStdString();
            return;
        }
        // The bus's daemons print lines of their own before the reader's one.
        const QList<QByteArray> lines = reader.readAllStandardOutput().trimmed().split('\n');
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(lines.last(), &error);
        if (error.error != QJsonParseError::NoError) {
            failure = "the reader printed no result: " + lines.last().toStdString();
            return;
        }
        result = json.object();
        nodes.clear();
        for (const QJsonValue& value : result.value(QStringLiteral("nodes")).toArray()) {
            const QJsonObject node = value.toObject();
            QStringList labels;
            for (const QJsonValue& label : node.value(QStringLiteral("labelledBy")).toArray())
                labels << label.toString();
            nodes.push_back({node.value(QStringLiteral("role")).toString(),
                             node.value(QStringLiteral("name")).toString(),
                             node.value(QStringLiteral("description")).toString(), labels});
        }
        if (nodes.empty())
            failure = "the reader found nothing in the window";
    }

    void SetUp() override
    {
        if (skipped)
            GTEST_SKIP() << "dbus-run-session or python3-pyatspi missing (scripts/deps.sh)";
        ASSERT_TRUE(failure.empty()) << failure;
    }

    // The field's control as the reader finds it, or nullptr.
    static const TNode* fieldNode(const TField& field)
    {
        for (const TNode& node : nodes) {
            const bool named =
                field.Kind == TFieldKind::Coded
                    ? node.Role == u"combo box" && node.LabelledBy.contains(field.caption())
                    : node.Name == field.title() && node.Role != u"label";
            if (named)
                return &node;
        }
        return nullptr;
    }

    static inline bool skipped = false;
    static inline std::string failure;
    static inline QJsonObject result;
    static inline std::vector<TNode> nodes;
};

TEST_F(ScreenReader, FindsEveryFieldOfTheSheetByItsName)
{
    for (const TField& field : Fields()) {
        if (field.SheetOrder < 0)
            continue; // hidden
        SCOPED_TRACE(field.Key);
        const TNode* node = fieldNode(field);
        ASSERT_NE(node, nullptr) << "not found by its name";
        EXPECT_EQ(node->Description, field.Required ? QStringLiteral("必填") : QString());
        if (field.Kind != TFieldKind::Coded) {
            EXPECT_NE(node->Role, QStringLiteral("combo box"));
        }
    }
    QStringList buttons;
    for (const TNode& node : nodes)
        if (node.Role == u"push button")
            buttons << node.Name;
    for (const char16_t* name :
         {u"清空", u"加载", u"保存", u"打印", u"退出", u"浏览", u"删除", u"添加"})
        EXPECT_TRUE(buttons.contains(QString::fromUtf16(name)))
            << QString::fromUtf16(name).toStdString() << " among "
            << buttons.join(u',').toStdString();
}

TEST_F(ScreenReader, TextSetOverTheBusKeepsTheFieldsRules)
{
    const QJsonObject typed = result.value(QStringLiteral("typed")).toObject();
    EXPECT_EQ(typed.value(QStringLiteral("课题名称")).toString(), QString(25, QChar(u'蓝')));
    EXPECT_EQ(typed.value(QStringLiteral("邮编")).toString(), QStringLiteral("2108"));
}

TEST_F(ScreenReader, AMessageBoxIsReadAsItsText)
{
    const QJsonObject alert = result.value(QStringLiteral("alert")).toObject();
    EXPECT_EQ(alert.value(QStringLiteral("name")).toString(), QStringLiteral("提示"));
    EXPECT_EQ(alert.value(QStringLiteral("description")).toString(),
              QStringLiteral("地区不能为空！"));
}

} // namespace
