#pragma once

// Maps the program's Chinese font names to faces installed here: "宋体" to a Song
// (Ming) face, "楷体_GB2312" to a Kai face. Call once after the QApplication exists.
void installChineseFontSubstitutions();
