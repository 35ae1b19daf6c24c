// Which titles a rule picks from a disc's list, and the names a template gives them.
#include "tasks/AppContext.h"
#include "tasks/NameTemplate.h"
#include "tasks/RowRules.h"
#include "tasks/TaskListModel.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct TTitleSpec {
    double Minutes;
    int SameAs = 0;
    std::vector<int> Plays{};
};

// The numbers of the titles the rule picks from a disc whose titles are as given.
std::vector<int> Picked(const std::vector<TTitleSpec>& titles, const QString& ruleText) {
    TAppContext context;
    TTaskListModel tasks(context);
    for (size_t i = 0; i < titles.size(); ++i) {
        auto node = std::make_unique<TTaskNode>();
        node->Number = int(i) + 1;
        node->FullLength = titles[i].Minutes * 60;
        node->SameAs = titles[i].SameAs;
        node->PlaysTitles = titles[i].Plays;
        tasks.AddTitle(std::move(node));
    }
    TRowRule rule;
    QString error;
    EXPECT_TRUE(ParseRowRule(ruleText, rule, error)) << error.toStdString();
    std::vector<int> numbers;
    for (const TTaskNode* title : TitlesByRule(tasks, rule))
        numbers.push_back(title->Number);
    return numbers;
}

TEST(RowRules, EachRulePicksItsTitlesAndNeverARepeatOrAPlayAll) {
    // A TV disc: four episodes of 22-25 minutes, a play-all of them, a repeat of the first, two extras.
    const std::vector<TTitleSpec> season{{22}, {24}, {2}, {25}, {23}, {94, 0, {1, 2, 4, 5}}, {22, 1}, {5}};
    EXPECT_EQ(Picked(season, "main"), (std::vector<int>{4}));
    EXPECT_EQ(Picked(season, "titles"), (std::vector<int>{1, 2, 3, 4, 5, 8}));
    EXPECT_EQ(Picked(season, "longer-than=10"), (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(Picked(season, "episodes"), (std::vector<int>{1, 2, 4, 5}));
    // A film with two extras of no one length: the film is the one episode (of three sets of one, the
    // longest); of two sets as large, the longer.
    EXPECT_EQ(Picked({{3}, {118}, {4}}, "episodes"), (std::vector<int>{2}));
    EXPECT_EQ(Picked({{3}, {118}, {4}, {117}}, "episodes"), (std::vector<int>{2, 4}));
    // Every title repeats another: main still gives the longest; titles gives none.
    EXPECT_EQ(Picked({{10, 2}, {12, 0, {1}}}, "main"), (std::vector<int>{2}));
    EXPECT_EQ(Picked({{10, 2}, {12, 0, {1}}}, "titles"), (std::vector<int>{}));

    for (const char* bad : {"longest", "longer-than=", "longer-than=-3", "longer-than=inf", ""}) {
        TRowRule rule;
        QString error;
        EXPECT_FALSE(ParseRowRule(bad, rule, error)) << bad;
        EXPECT_TRUE(error.contains("main, titles, longer-than=MINUTES or episodes")) << error.toStdString();
    }
}

TEST(NameTemplate, FieldsBracesAndNamesGivenTwice) {
    const TNameFields fields{"FRIENDS_S1/D1", 3, 0, 7, "en"};
    struct TCase {
        const char* Template;
        const char* Name;
    };
    for (const TCase& c : {TCase{"{label} E{episode}", "FRIENDS_S1_D1 E07"}, TCase{"T{title}C{chapter}", "T03C"},
                           TCase{"{{{title}}} {language}", "{03} en"}, TCase{"  plain  ", "plain"}}) {
        SCOPED_TRACE(c.Template);
        EXPECT_EQ(NameTemplateProblem(c.Template), "");
        EXPECT_EQ(ExpandName(c.Template, fields), c.Name);
    }
    EXPECT_EQ(ExpandName("{chapter}", {"x", 1, 12, 0, ""}), "12");
    for (const char* bad : {"{lable}", "{title", "title}", "{}", "", "  "})
        EXPECT_NE(NameTemplateProblem(bad), "") << bad;
    EXPECT_TRUE(NameTemplateProblem("{lable}").contains("no field {lable}"));
    // A name given back as a template names itself.
    EXPECT_EQ(ExpandName(LiteralName("a {b} }c{"), {}), "a {b} }c{");
    EXPECT_EQ(RepeatedName({"Film E01", "Film E02", "film e01"}), "film e01");
    EXPECT_EQ(RepeatedName({"Film E01", "Film E02"}), "");
}

} // namespace
