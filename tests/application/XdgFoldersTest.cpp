// The user's folders named by the XDG variables: a relative one is ignored, as the XDG
// rules say, and the default stands in its place.
#include "application/ProgramFiles.h"

#include "Overrides.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Sets the variable and hands back a guard that undoes it. The result must be kept in a named
// object, because a discarded guard would restore the old value at once.
[[nodiscard]] ScopedOverride overrideEnvironment(const char* name, const QByteArray& value)
{
    // Asked separately because qgetenv gives an empty array both for an unset variable and for an
    // empty one, and the two are restored differently.
    const bool was = qEnvironmentVariableIsSet(name);
    const QByteArray before = qgetenv(name);
    qputenv(name, value);
    return ScopedOverride([=] {
        if (was)
            qputenv(name, before);
        else
            qunsetenv(name);
    });
}

} // namespace

TEST(XdgFolders, ARelativeFolderIsIgnored)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Declared after the temporary folder, so HOME is restored before that folder is deleted.
    const ScopedOverride homeSet = overrideEnvironment("HOME", QFile::encodeName(home.path()));
    const QString absolute = home.filePath(u"elsewhere"_s);
    const struct
    {
        QByteArray dataHome;
        QByteArray dataDirs;
        QString userData; // where the user's data folder must begin
    } cases[] = {
        {"relative/data", "shared:/opt/data", home.path() + u"/.local/share/"_s},
        {"./data", "/opt/data:also/relative", home.path() + u"/.local/share/"_s},
        {QFile::encodeName(absolute), "relative", absolute + u'/'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataHome.toStdString() + " " + c.dataDirs.toStdString());
        const ScopedOverride dataHome = overrideEnvironment("XDG_DATA_HOME", c.dataHome);
        const ScopedOverride dataDirs = overrideEnvironment("XDG_DATA_DIRS", c.dataDirs);
        const TProgramPlaces places = CurrentProgramPlaces(home.path());
        EXPECT_TRUE(places.UserDataFolder.startsWith(c.userData))
            << places.UserDataFolder.toStdString();
        EXPECT_FALSE(ProgramFilesFor(places).SavedListFile.isEmpty());
        for (const QString& folder : places.DataFolders)
            EXPECT_TRUE(QDir::isAbsolutePath(folder)) << folder.toStdString();
        // The third row lists no absolute data folder, so /opt/data is not expected there.
        EXPECT_TRUE(places.DataFolders.contains(u"/opt/data/quelt/"_s) || c.dataDirs == "relative")
            << places.DataFolders.join(u' ').toStdString();
    }
}
