#pragma once

#include "print/PaperRows.h"

#include <QPageLayout>
#include <QString>

#include <utility>
#include <vector>

class QIODevice;
class QPagedPaintDevice;
class TApplication;

// The application as a paper form for signature and seal. One drawing serves the PDF
// file, the printer and the print preview: each is a paged paint device.

// A4 portrait with 20 mm margins.
QPageLayout PaperFormPageLayout();

// Draws the form onto device, page after page, within the device's page layout. Gives the
// number of pages drawn; 0 when the device could not be painted on.
int PaintPaperForm(QPagedPaintDevice& device, const TApplication& application,
                   const TPaperStamp& stamp);

// Draws several forms one after another on one device, each from a new page: one print
// job. Gives the number of pages drawn; 0 when the device could not be painted on.
int PaintPaperForms(QPagedPaintDevice& device,
                    const std::vector<std::pair<const TApplication*, TPaperStamp>>& forms);

// Writes the form as a PDF file, replacing fileName only once the whole file is written.
// On failure gives false with the reason in *error (when given).
bool WritePaperFormPdf(const QString& fileName, const TApplication& application,
                       const TPaperStamp& stamp, QString* error = nullptr);
// The same PDF written into an open device.
bool WritePaperFormPdf(QIODevice& device, const TApplication& application, const TPaperStamp& stamp,
                       QString* error = nullptr);
