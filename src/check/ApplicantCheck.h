#pragma once

#include <QString>
#include <QStringList>

// The office's check of one saved application, its file and its folder, against the
// template's limits: one line per finding as the office's report words it ("问题  …",
// "警告  …"), in its order. A template that does not load gives no lines: the form checked
// its own limits on the way in.
QStringList ApplicantFindings(const QString& fileName, const QString& templateFile);
