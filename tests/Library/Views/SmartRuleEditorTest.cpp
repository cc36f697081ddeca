/*
 * Follows smart rules from their stored form into editor rows and back, then through the sheet to
 * its delegate. Row 0 of the editor holds the match mode and the rules start at row 1, so the row
 * count is the number of shown rules plus one. Changing a choice can replace the views of a row,
 * so the tests fetch them again after choosing. The rules that come out are compared as whole
 * maps, and each filter on offer is also run through the query builder.
 */
#include "Library/RKCollection.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKSmartRulesQuery.h"
#include "Library/Views/RKSmartCriteriaController.h"
#include "Library/Views/RKSmartFolderHandler.h"
#include "Library/Views/RKSmartRuleEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString kFilterName = QStringLiteral("FilterName");

// An option or value that is not given leaves its key out altogether. The maps are compared as a
// whole, so a key with an empty value would not equal a missing one.
QVariantMap rule(int filter, std::optional<int> option = {}, std::optional<QString> value = {})
{
    QVariantMap made{{kSmartFilter, filter}};
    if (option)
        made.insert(kSmartOption, *option);
    if (value)
        made.insert(kSmartValue, *value);
    return made;
}

// Wraps the rules as a collection's info holds them: the match mode and the list sit together in
// one map under kSmartRules. Mode 0 is any, 1 is all and 2 is none.
QVariantMap stored(int selection, const QVariantList &rules)
{
    return {{kCollectionName, QStringLiteral("Shots")},
            {kSmartRules, QVariantMap{{kSmartFilterSelection, selection}, {kSmartFilterList, rules}}}};
}

// What a row shows: the texts of its choices, and a value view's contents in brackets.
QStringList shown(const RKSmartRuleEditor &editor, int row)
{
    QStringList texts;
    // Views of other kinds, such as buttons, add no text, so they don't disturb the comparison.
    for (QWidget *view : editor.viewsOfRow(row)) {
        if (const auto *choices = qobject_cast<QComboBox *>(view))
            texts.append(choices->currentText());
        else if (const auto *label = qobject_cast<QLabel *>(view))
            texts.append(label->text());
        else if (const auto *field = qobject_cast<QLineEdit *>(view))
            texts.append(u'[' + field->text() + u']');
        else if (const auto *picker = qobject_cast<QDateEdit *>(view))
            texts.append(u'[' + picker->date().toString(Qt::ISODate) + u']');
    }
    return texts;
}

// Turns a filter's id into its position in the list, because choose takes positions while stored
// rules carry ids. Answers -1 when no filter has the id.
int filterIndex(const RKSmartCriteriaController &criteria, int filterId)
{
    const QVariantList filters = criteria.filters();
    for (int index = 0; index < filters.size(); ++index)
        if (filters.at(index).toMap().value(QStringLiteral("FilterId")).toInt() == filterId)
            return index;
    return -1;
}

// Stands in for the receiver of the sheet's answers and keeps them by kind, so a test can tell a
// creation from an edit and count cancels.
class RecordingDelegate : public RKSmartDelegate {
public:
    void collectionDidCreatedWithInfo(const QVariantMap &info) override { created.append(info); }
    void collectionDidEditedWithInfo(const QVariantMap &info) override { edited.append(info); }
    void cancel() override { ++cancelled; }
    QWidget *mainWindow() const override { return nullptr; }
    QList<QVariantMap> created, edited;
    int cancelled = 0;
};

} // namespace

TEST(SmartRuleEditor, StoredRulesBecomeRowsAndComeBackAsTheyWere)
{
    const QString day = QStringLiteral("2015-03-05 00:00:00.000");
    struct Case {
        const char *what;
        QVariantMap info;
        QList<QStringList> rows;
        QVariantMap rules; // empty: as stored
    };
    // The first two cases come back unchanged. The others show what is put right on the way:
    // option 40 and mode 9 both become 0, and the rule with the unknown filter 42 is kept but
    // moves behind the rules that have rows.
    const QList<Case> cases{
        {"two rules, all must match",
         stored(1, {rule(0, 0, QStringLiteral("ab")), rule(5, 3, day)}),
         {{"Match all", "of the following rules"},
          {"Name", "contains", "[ab]"},
          {"Date Created", "is on or before", "[2015-03-05]"}},
         {}},
        {"a tag, a rule without option, a choice",
         stored(0, {rule(6, {}, QStringLiteral("x")), rule(8), rule(13, 1)}),
         {{"Match any", "of the following rules"},
          {"Tag", "is", "[x]"},
          {"Is annotated"},
          {"Media", "is a movie"}},
         {}},
        {"option -1 shows the first option",
         stored(2, {rule(0, -1, QStringLiteral("ab"))}),
         {{"Match none", "of the following rules"}, {"Name", "contains", "[ab]"}},
         stored(2, {rule(0, 0, QStringLiteral("ab"))})},
        {"an option and a mode past the end read as the first",
         stored(9, {rule(12, 40, QStringLiteral("ab"))}),
         {{"Match any", "of the following rules"}, {"Title", "contains", "[ab]"}},
         stored(0, {rule(12, 0, QStringLiteral("ab"))})},
        {"a filter the resource does not know has no row and stays",
         stored(1, {rule(42, 1, QStringLiteral("old")), rule(9)}),
         {{"Match all", "of the following rules"}, {"Is not annotated"}},
         stored(1, {rule(9), rule(42, 1, QStringLiteral("old"))})},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        RKSmartRuleEditor editor;
        editor.editRules(test.info);
        ASSERT_EQ(editor.rowCount(), test.rows.size());
        for (int row = 0; row < editor.rowCount(); ++row)
            EXPECT_EQ(shown(editor, row), test.rows.at(row));
        // An empty expectation stands for the input itself, so a case spells out its result just
        // when reading changes something.
        const QVariantMap expected =
            (test.rules.isEmpty() ? test.info : test.rules).value(kSmartRules).toMap();
        EXPECT_EQ(editor.rules(), expected);
    }
}

TEST(SmartRuleEditor, ChangingTheOptionKeepsTheTypedTextAndThePickedDate)
{
    RKSmartRuleEditor editor;
    editor.putNewRuleEditor();
    ASSERT_EQ(editor.rowCount(), 2);
    ASSERT_EQ(shown(editor, 1), (QStringList{"Name", "contains", "[]"}));
    qobject_cast<QLineEdit *>(editor.viewsOfRow(1).last())->setText(QStringLiteral("ab"));
    // The arguments are row, column and position. Column 0 is the filter and column 1 its option,
    // so this picks the fifth option of the first rule.
    editor.choose(1, 1, 4);
    EXPECT_EQ(shown(editor, 1), (QStringList{"Name", "begins with", "[ab]"}));

    editor.choose(1, 0, filterIndex(RKSmartCriteriaController(), 5));
    // The filter change replaced the text field by a date picker, so the view has to be fetched
    // after choosing.
    auto *picker = qobject_cast<QDateEdit *>(editor.viewsOfRow(1).last());
    ASSERT_TRUE(picker);
    picker->setDate(QDate(2015, 3, 5));
    editor.choose(1, 1, 1);
    EXPECT_EQ(shown(editor, 1), (QStringList{"Date Created", "is after", "[2015-03-05]"}));
    // The rule list has no entry for the match mode: row 1 of the editor is entry 0 here.
    const QVariantMap after = editor.rules().value(kSmartFilterList).toList().value(0).toMap();
    EXPECT_EQ(after.value(kSmartOption).toInt(), 1);
    // Only the day is compared, because the picker sets no time of day.
    EXPECT_TRUE(after.value(kSmartValue).toString().startsWith(QStringLiteral("2015-03-05 ")))
        << after.value(kSmartValue).toString().toStdString();

    // An option without a value has no view and stores none.
    editor.choose(1, 1, 4);
    EXPECT_EQ(shown(editor, 1), (QStringList{"Date Created", "is today"}));
    // The date picked before must not linger: the stored rule holds filter 5 and option 4 and no
    // value key.
    EXPECT_EQ(editor.rules().value(kSmartFilterList).toList(), (QVariantList{rule(5, 4)}));
}

TEST(SmartRuleEditor, RowsAreAddedAndRemovedButTheLastRuleStays)
{
    RKSmartRuleEditor editor;
    editor.putNewRuleEditor();
    // The row is the sole rule, so the request is ignored and the count stays at 2, match mode
    // included.
    editor.removeRow(1);
    EXPECT_EQ(editor.rowCount(), 2);
    editor.addRowAfter(1);
    editor.choose(2, 0, filterIndex(RKSmartCriteriaController(), 8));
    EXPECT_EQ(editor.rules().value(kSmartFilterList).toList().size(), 2);
    // With two rules there is one to spare, so the same call now removes the row and the second
    // rule moves up.
    editor.removeRow(1);
    EXPECT_EQ(editor.rules().value(kSmartFilterList).toList(), (QVariantList{rule(8)}));
}

// Whatever a person picks, the library can list it: every filter and option of the resource gives a
// condition, never the gap that makes the query fail.
TEST(SmartRuleEditor, EveryRuleOfferedIsOneTheQueryUnderstands)
{
    const RKSmartCriteriaController criteria;
    const QVariantList filters = criteria.filters();
    ASSERT_FALSE(filters.isEmpty());
    RKSmartRuleEditor editor;
    for (int filter = 0; filter < filters.size(); ++filter) {
        // Starts from a fresh rule for each filter, so that no option or value is carried over
        // from the filter before.
        editor.putNewRuleEditor();
        editor.choose(1, 0, filter);
        // The first criterion of the row is its filter, and that filter's children are the options
        // it offers.
        const int options =
            editor.numberOfChildren(editor.criteriaOfRow(1).value(0), RKSmartRuleEditor::RowType::Simple);
        // A filter without options still makes one rule, so the loop runs at least once for it.
        for (int option = 0; option < std::max(options, 1); ++option) {
            if (options > 1)
                editor.choose(1, 1, option);
            // Asked for after the option is chosen, since the option decides whether there is a
            // value view at all. The cast gives null for other views, and those keep the value
            // they start with.
            if (auto *field = qobject_cast<QLineEdit *>(editor.viewsOfRow(1).last()))
                field->setText(QStringLiteral("ab"));
            const QVariantMap rules = editor.rules();
            SCOPED_TRACE(filters.at(filter).toMap().value(kFilterName).toString().toStdString() + " " +
                         std::to_string(option));
            const auto condition = RKSmartRulesQuery::createQueryForSmartRules(rules);
            // An empty pair of brackets at the start is what a rule without a condition would
            // leave in the SQL.
            EXPECT_FALSE(condition.sql.startsWith(QStringLiteral("(  )"))) << condition.sql.toStdString();
        }
    }
}

TEST(SmartFolderHandler, OKHandsTheNameTypeAndRulesOnAndANewSheetStartsFresh)
{
    RKSmartFolderHandler handler;
    RecordingDelegate delegate;
    handler.editSmartCollectionWithInfo(stored(1, {rule(0, 0, QStringLiteral("ab")), rule(8)}), &delegate);
    EXPECT_TRUE(handler.sheet()->isVisible());
    EXPECT_EQ(handler.titleField()->text(), QStringLiteral("Shots"));
    // Two rules and the match mode make three rows.
    EXPECT_EQ(handler.ruleEditor()->rowCount(), 3);
    handler.titleField()->setText(QStringLiteral("Later shots"));
    handler.addRulesToCollection();
    EXPECT_FALSE(handler.sheet()->isVisible());
    ASSERT_EQ(delegate.edited.size(), 1);
    EXPECT_EQ(delegate.edited.first().value(kCollectionName).toString(), QStringLiteral("Later shots"));
    EXPECT_EQ(delegate.edited.first().value(kCollectionType).toInt(), RKCollection::kSmart);
    // Just the title was edited, so the rules have to come back equal to the ones handed in.
    EXPECT_EQ(delegate.edited.first().value(kSmartRules).toMap(),
              stored(1, {rule(0, 0, QStringLiteral("ab")), rule(8)}).value(kSmartRules).toMap());

    // A new collection: an empty name and one fresh rule, whatever the last use left; OK hands on "".
    handler.createSmartCollectionWithInfo({}, &delegate);
    EXPECT_TRUE(handler.titleField()->text().isEmpty());
    ASSERT_EQ(handler.ruleEditor()->rowCount(), 2);
    EXPECT_EQ(shown(*handler.ruleEditor(), 1), (QStringList{"Name", "contains", "[]"}));
    handler.addRulesToCollection();
    ASSERT_EQ(delegate.created.size(), 1);
    // The key has to be there even though the name is empty; reading the value alone could not
    // tell an empty name from a missing one.
    EXPECT_TRUE(delegate.created.first().contains(kCollectionName));
    EXPECT_EQ(delegate.created.first().value(kCollectionName).toString(), QString());

    // Cancel and Escape answer once, with cancel.
    handler.createSmartCollectionWithInfo({}, &delegate);
    handler.cancelSheet();
    // The sheet has answered already, so rejecting it again must not call the delegate a second
    // time.
    handler.sheet()->reject();
    EXPECT_EQ(delegate.cancelled, 1);
    EXPECT_EQ(delegate.created.size(), 1);
}
// The keys go from the name through the rules, row by row, to OK, also through rows made after the
// sheet's buttons.
TEST(SmartFolderHandler, TabGoesFromTheNameThroughTheRulesToTheButtons)
{
    RKSmartFolderHandler handler;
    RecordingDelegate delegate;
    handler.createSmartCollectionWithInfo({}, &delegate);
    // This row's widgets are created after the sheet's buttons. Qt orders the Tab chain by
    // creation unless told otherwise, so the editor has to link new rows in at the right place.
    handler.ruleEditor()->addRowAfter(1);
    handler.ruleEditor()->choose(2, 0, 1);
    handler.sheet()->activateWindow();
    // Key presses move the focus only in an active window, so the walk cannot start before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(handler.sheet()));
    ASSERT_EQ(QApplication::focusWidget(), handler.titleField());
    QStringList visited;
    // Eleven steps cover two stops in the match row, five in the first rule and four in the
    // second, ending on its remove button.
    for (int step = 0; step < 11; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        // A widget without an object name is listed by its class, so a stop at an unexpected place
        // can be recognised in the failure message.
        visited.append(focus->objectName().isEmpty() ? QString::fromLatin1(focus->metaObject()->className())
                                                     : focus->objectName());
    }
    // The match mode and its add button; then each rule: filter, option, text, remove, add.
    EXPECT_EQ(visited,
              (QStringList{"ruleChoice", "ruleAdd", "ruleChoice", "ruleChoice", "ruleText", "ruleRemove",
                           "ruleAdd", "ruleChoice", "ruleChoice", "ruleText", "ruleRemove"}));
}
