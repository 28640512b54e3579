/*
 * Runs the batch check on a batch of one file and flattens the findings of its rows into text
 * lines, each led by its severity.
 */
#include "check/ApplicantCheck.h"

#include "check/OfficeBatch.h"

QStringList ApplicantFindings(const QString& fileName, const QString& templateFile)
{
    const TOfficeBatch batch = CheckBatch({fileName}, templateFile);
    QStringList lines;
    for (const TOfficeRow& row : batch.Rows)
        for (const TFinding& finding : row.Findings)
            lines << (finding.Severity == TFinding::Problem ? QStringLiteral("问题  ")
                                                            : QStringLiteral("警告  ")) +
                         finding.Text;
    return lines;
}
