#pragma once

#include <QLocale>

#include <functional>
#include <utility>

// Changes a setting of the whole process for the guard's lifetime and puts back what it was,
// however the test ends.
class ScopedOverride
{
public:
    explicit ScopedOverride(std::function<void()> restore) : FRestore(std::move(restore)) {}
    ~ScopedOverride()
    {
        if (FRestore)
            FRestore();
    }
    ScopedOverride(ScopedOverride&& other) noexcept : FRestore(std::exchange(other.FRestore, {})) {}
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    std::function<void()> FRestore;
};

// Sets a global through its setter, keeping what its getter gave for the end.
template <typename Get, typename Set, typename Value>
[[nodiscard]] ScopedOverride OverrideSetting(Get get, Set set, const Value& value)
{
    auto before = get();
    set(value);
    return ScopedOverride([set, before] { set(before); });
}

// The default locale (QLocale::setDefault).
[[nodiscard]] inline ScopedOverride OverrideLocale(const QLocale& locale)
{
    return OverrideSetting([] { return QLocale(); },
                           [](const QLocale& l) { QLocale::setDefault(l); }, locale);
}
