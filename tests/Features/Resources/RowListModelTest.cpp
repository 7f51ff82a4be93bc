/*
 * Checks how a row list model turns a newly given list into signals for its views. Short texts
 * such as "a1 b2" are parsed into rows, one list is set before any listener is attached and a
 * second after, and the signals of that second step are written down as words to compare with the
 * expected ones. The remaining tests replace single rows and read values through roles. Signal
 * order matters as much as content, since each row number refers to the list as the signals before
 * it left it.
 */
#include "Features/Resources/RowListModel.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin {
namespace {

enum class FixtureRole { label, size };

} // namespace

// The unnamed namespace is closed around this because a specialization has to stand in a namespace
// that encloses the template itself.
template <>
inline constexpr auto enumNames<FixtureRole> = nameTable<FixtureRole>({
    {FixtureRole::label, "label"},
    {FixtureRole::size, "size"},
});

namespace {

// "a1 b2": rows keyed a and b with sizes 1 and 2, labelled by their keys.
std::vector<RowListModel::Row> rowsOf(const std::string& text) {
    std::vector<RowListModel::Row> rows;
    std::size_t at = 0;
    while (at < text.size()) {
        // The last word has no space after it, so find gives npos and min brings that down to the
        // text's length. For "a1 b2" the ends are 2 and 5, and the start then becomes 6, past the
        // length, which ends the loop.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        const QString key = QString::fromStdString(word.substr(0, 1));
        // Values stand in the order of FixtureRole: label, then size. A key is one character and
        // the rest must be a number, or stoi throws.
        rows.push_back({.key = key, .values = {key, std::stoi(word.substr(1))}});
        at = end + 1;
    }
    return rows;
}

// What the model told its views, one word a signal: "-1..2" removed, "+0..0" inserted, "~3..3"
// changed, ">4@1" row 4 moved before row 1, "reset".
std::vector<std::string> changes(RowListModel& model, const std::string& from, const std::string& to) {
    // Set before the listeners are connected, so the signals for the starting list are not
    // recorded.
    model.setRows(rowsOf(from));
    std::vector<std::string> told;
    const auto range = [](const char* sign, int first, int last) {
        return sign + std::to_string(first) + ".." + std::to_string(last);
    };
    std::vector<QMetaObject::Connection> connections{
        QObject::connect(
            &model, &QAbstractItemModel::rowsRemoved,
            [&](const QModelIndex&, int first, int last) { told.push_back(range("-", first, last)); }),
        QObject::connect(
            &model, &QAbstractItemModel::rowsInserted,
            [&](const QModelIndex&, int first, int last) { told.push_back(range("+", first, last)); }),
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [&](const QModelIndex& top, const QModelIndex& bottom) {
                             told.push_back(range("~", top.row(), bottom.row()));
                         }),
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [&](const QModelIndex&, int first, int, const QModelIndex&, int before) {
                             // The target is counted before the row leaves its place, as Qt does:
                             // in a list of two, ">0@2" moves the first row to the end.
                             told.push_back(">" + std::to_string(first) + "@" + std::to_string(before));
                         }),
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { told.push_back("reset"); }),
    };
    model.setRows(rowsOf(to));
    // The lambdas refer to locals of this function while the model lives on in the caller, so a
    // later signal would reach dead variables.
    for (const auto& connection : connections)
        QObject::disconnect(connection);
    return told;
}

TEST(RowListModel, AppliesANewListAsTheChangesItMakes) {
    test::testApplication();
    struct Case {
        const char* from;
        const char* to;
        std::vector<std::string> told;
    };
    // Removals are expected from the back, so earlier numbers stay valid, and insertions from the
    // front. For "b2 a1 x5 d4 c3", a b c d becomes b c a d by ">0@3", b a d c by ">1@4", and b a x
    // d c by "+2..2". The last case repeats a key within the new list and expects a reset.
    const Case cases[] = {
        {.from = "a1 b2 c3", .to = "a1 b2 c3", .told = {}},
        {.from = "a1 b2 c3", .to = "a1 b9 c3", .told = {"~1..1"}},
        {.from = "a1 b2 c3 d4", .to = "a1 b9 c9 d4", .told = {"~1..2"}},
        {.from = "a1 b2 c3 d4", .to = "a9 b2 c3 d9", .told = {"~0..0", "~3..3"}},
        {.from = "a1 b2 c3", .to = "a1 c3", .told = {"-1..1"}},
        {.from = "a1 b2 c3 d4", .to = "d4", .told = {"-0..2"}},
        {.from = "a1 b2 c3 d4", .to = "b2 d4", .told = {"-2..2", "-0..0"}},
        {.from = "a1 c3", .to = "a1 b2 c3 d4", .told = {"+1..1", "+3..3"}},
        {.from = "", .to = "a1 b2", .told = {"+0..1"}},
        {.from = "a1 b2 c3", .to = "x7 a1 c9", .told = {"-1..1", "+0..0", "~2..2"}},
        {.from = "a1 b2 c3", .to = "c3 a1", .told = {"-1..1", ">0@2"}},
        // A row whose size changed moves alone, up or down; the rows around it stay.
        {.from = "a9 b8 c7 d6 e5", .to = "a9 d10 b8 c7 e5", .told = {">3@1", "~1..1"}},
        {.from = "a9 b8 c7 d6 e5", .to = "b8 c7 d6 a1 e5", .told = {">0@4", "~3..3"}},
        {.from = "a1 b2 c3 d4", .to = "b2 a1 x5 d4 c3", .told = {">0@3", ">1@4", "+2..2"}},
        // A new order of most rows starts the view over.
        {.from = "a1 b2 c3 d4 e5 f6 g7 h8 i9 j1 k2 l3 m4 n5 o6 p7 q8 r9",
         .to = "r9 q8 p7 o6 n5 m4 l3 k2 j1 i9 h8 g7 f6 e5 d4 c3 b2 a1",
         .told = {"reset"}},
        {.from = "a1 b2", .to = "a1 a2", .told = {"reset"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        std::unique_ptr<RowListModel> model(RowListModel::of<FixtureRole>());
        EXPECT_EQ(changes(*model, c.from, c.to), c.told);
        const auto wanted = rowsOf(c.to);
        EXPECT_EQ(model->rows(), wanted);
        EXPECT_EQ(model->count(), int(wanted.size()));
    }
}

// A row replaced where it is tells that row and only the roles whose values changed.
TEST(RowListModel, ARowReplacedInPlaceTellsItsChangedRoles) {
    test::testApplication();
    std::unique_ptr<RowListModel> model(RowListModel::of<FixtureRole>());
    model->setRows(rowsOf("a1 b2 c3"));
    std::vector<std::pair<int, QList<int>>> told;
    int others = 0;
    QObject::connect(model.get(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                         EXPECT_EQ(top.row(), bottom.row());
                         told.emplace_back(top.row(), roles);
                     });
    QObject::connect(model.get(), &QAbstractItemModel::modelReset, [&] { ++others; });
    QObject::connect(model.get(), &QAbstractItemModel::rowsInserted, [&] { ++others; });
    QObject::connect(model.get(), &QAbstractItemModel::rowsRemoved, [&] { ++others; });
    model->setRow(1, rowsOf("b9")[0]);
    // Row 2 already holds c3, so this call must tell nothing; the single entry expected below
    // comes from row 1.
    model->setRow(2, rowsOf("c3")[0]);
    EXPECT_EQ(others, 0);
    // Stops the test here, since reading told[0] from an empty vector would be undefined.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, 1);
    // b2 became b9: the label is still "b" and only the size differs.
    EXPECT_EQ(told[0].second, QList<int>{RowListModel::role(FixtureRole::size)});
    EXPECT_EQ(model->rows(), rowsOf("a1 b9 c3"));
}

TEST(RowListModel, NamesItsRolesAfterTheEnumerationAndAnswersByThem) {
    test::testApplication();
    std::unique_ptr<RowListModel> model(RowListModel::of<FixtureRole>());
    model->setRows(rowsOf("a1 b2"));
    const auto names = model->roleNames();
    EXPECT_EQ(names.value(RowListModel::role(FixtureRole::label)), "label");
    EXPECT_EQ(names.value(RowListModel::role(FixtureRole::size)), "size");
    EXPECT_EQ(model->data(model->index(1), RowListModel::role(FixtureRole::size)), QVariant(2));
    // Only the enumeration's roles are answered; a standard Qt role gets an invalid QVariant.
    EXPECT_EQ(model->data(model->index(1), Qt::DisplayRole), QVariant());
    // Two rows end at index 1, so row 2 does not exist and yields an invalid QVariant too.
    EXPECT_EQ(model->data(model->index(2), RowListModel::role(FixtureRole::label)), QVariant());
}

} // namespace
} // namespace kelvarin
