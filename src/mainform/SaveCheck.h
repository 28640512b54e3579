#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the programme office's check will say of a saved application (its file and its
// folder), one line per finding in the office's words; empty when it finds nothing. The
// check lives above the form, so the program hands it in; none set: no check after Save.
using TSaveCheck = std::function<QStringList(const QString& fileName)>;
void SetSaveCheck(TSaveCheck check);
const TSaveCheck& SaveCheck();

// The lines added to Save's success message: under "请注意，收件检查会指出：" at most ten
// findings, then how many there are in all. Empty for no findings.
QString SaveCheckText(const QStringList& findings);
