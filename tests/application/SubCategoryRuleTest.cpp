// The one rule of which sub-category codes belong to which category, as the window's save,
// the value type and the office check read it.
#include "application/Application.h"
#include "application/CodedValues.h"

#include <gtest/gtest.h>

namespace {

using CodedValues::FitSubCategory;
using Fit = CodedValues::TSubCategoryFit;

TEST(SubCategoryRule, CodesAgainstTheirCategory)
{
    struct Case
    {
        int category;
        const char16_t* code;
        Fit fit;
    };
    const Case cases[] = {
        {0, u"0100", Fit::Belongs},        {0, u"0103", Fit::Belongs},
        {2, u"0312", Fit::Belongs},        {1, u"0100", Fit::OtherCategory},
        {-1, u"0100", Fit::OtherCategory}, {3, u"0400", Fit::OtherCategory},
        {0, u"01", Fit::NotFourDigits},    {0, u"010a", Fit::NotFourDigits},
        {0, u"01-1", Fit::NotFourDigits},  {0, u"01000", Fit::NotFourDigits},
        {0, u"", Fit::NotFourDigits},      {2, u"0313", Fit::NotInList},
        {1, u"0299", Fit::NotInList},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitSubCategory(c.category, QString::fromUtf16(c.code)), c.fit)
            << c.category << " " << QString::fromUtf16(c.code).toStdString();
}

// A list that shows another category's titles names a different topic than its code.
TEST(SubCategoryRule, AShownTitleMustBeTheCodesOwn)
{
    const QStringList first = CodedValues::SubCategoryTitles(CodedValues::MasterSubCategories(), 0);
    const QStringList third = CodedValues::SubCategoryTitles(CodedValues::MasterSubCategories(), 2);
    ASSERT_GT(third.size(), 5);
    EXPECT_EQ(FitSubCategory(2, u"0305", &third[5]), Fit::Belongs);
    EXPECT_EQ(FitSubCategory(2, u"0305", &first[5]), Fit::NotInList);
}

// The value type answers by the same rule.
TEST(SubCategoryRule, TheValueTypeAgrees)
{
    for (const char16_t* code : {u"0203", u"0103", u"02x3", u"0299", u""}) {
        TApplication a;
        a.SetValue(u"kySort1", QStringLiteral("02"));
        a.SetValue(u"kySort2", QString::fromUtf16(code));
        EXPECT_EQ(a.SubCategoryBelongs(),
                  FitSubCategory(1, QString::fromUtf16(code)) == Fit::Belongs)
            << QString::fromUtf16(code).toStdString();
    }
}

} // namespace
