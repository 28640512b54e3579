#pragma once

#include "FileBytes.h"
#include "QtPrinters.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

// The small file chores of the fault tests (and readBytes, writeBytes of FileBytes.h).
namespace faultfiles {

// Every name in folder, hidden ones included, sorted.
inline QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

inline QString dumpProgram()
{
    return QStringLiteral(QUELT_DUMP);
}

inline QString childProgram()
{
    return QStringLiteral(QUELT_FAULT_CHILD);
}

inline QString testData(const QString& name)
{
    return QStringLiteral(QUELT_TEST_DATA "/") + name;
}

// The random source of a test: seeded from QUELT_FAULT_SEED when set, so that a failing
// run can be repeated; the seed goes into the test's record either way.
inline std::mt19937_64 randomEngine()
{
    const char* fixed = std::getenv("QUELT_FAULT_SEED");
    const unsigned long long seed =
        fixed ? std::strtoull(fixed, nullptr, 10) : std::random_device{}();
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    std::printf("random seed %llu (set QUELT_FAULT_SEED to repeat)\n", seed);
    return std::mt19937_64(seed);
}

} // namespace faultfiles
