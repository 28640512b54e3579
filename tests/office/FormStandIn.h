#pragma once

// A stand-in for the form that the office window starts in place of quelt: it adds each of
// its arguments as a line to the file "args" beside it, so a test sees what was opened.
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// Writes the stand-in into folder; its path, for QUELT_OFFICE_FORM_PROGRAM.
inline QString WriteFormStandIn(const QString& folder)
{
    const QString script = folder + QStringLiteral("/form.sh");
    QFile file(script);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << script.toStdString();
    file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/args\"\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return script;
}
