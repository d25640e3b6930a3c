/*
 * Tests a doubly linked list whose cells are made by hooks and remembered by the nodes themselves,
 * so finding a node needs no search in the test's hooks. One test applies random edits to the list
 * and to a vector of ids and compares the two. The other passes null cells and cells of another
 * list, and expects a refusal that leaves both lists as they were. The arena and the record of
 * unlinked ids are shared by all lists here.
 */
#include "Common/Arena.h"
#include "Common/LinkedNodeList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Cells live until the program ends, so a test may still read a cell after it has left its list.
Common::Arena& TestArena() {
    static Common::Arena arena;
    return arena;
}

struct Node {
    int id = 0;
    void* cell = nullptr;
};

// Keeps each node's cell, as the IR does, and records what the list reports.
struct Hooks {
    using Cell = Common::LinkedNodeCell<Node, Hooks>;

    // Grows with every removal from any list, so a test must empty it before checking what one
    // call reports.
    static inline std::vector<int> unlinked;

    // The node has room for one cell, so it can be in only one list at a time.
    static Cell* NewCell(Node* node) {
        Cell* cell = TestArena().New<Cell>(node);
        node->cell = cell;
        return cell;
    }
    static void Unlinked(Cell* cell) noexcept {
        unlinked.push_back(cell->Value()->id);
        // Without this, looking up a removed node would still lead to its old cell.
        cell->Value()->cell = nullptr;
    }
    [[noreturn]] static void ThrowNotOwned(const Cell* cell) {
        // The two messages let a test tell which check refused the cell.
        throw std::logic_error(cell == nullptr ? "null cell" : "foreign cell");
    }
    static Cell* CellOf(Node* node) { return static_cast<Cell*>(node->cell); }
};

using List = Common::LinkedNodeList<Node, Hooks>;
using Cell = List::Cell;

std::vector<int> Ids(const List& list) {
    std::vector<int> ids;
    for (Node* node : list) {
        ids.push_back(node->id);
    }
    return ids;
}

// Walks both directions so that a stale back link shows as well as a stale forward one.
void ExpectLinks(const List& list, const std::vector<int>& expected) {
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_EQ(list.Count(), static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(list.IsEmpty(), expected.empty());
    EXPECT_EQ(Ids(list), expected);
    std::vector<int> backwards;
    for (Cell* cell = list.Last(); cell != nullptr; cell = cell->Previous()) {
        EXPECT_EQ(cell->List(), &list);
        backwards.push_back(cell->Value()->id);
    }
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, expected);
}

TEST(LinkedNodeListTest, RandomEditsMatchAPlainSequence) {
    std::mt19937 random(7);
    // A step uses at most one new node, so 400 nodes suffice for 400 steps. Ids are given in order
    // of use, so an id is also the node's index here.
    std::vector<Node> nodes(400);
    List list;
    std::vector<int> model;
    int nextId = 0;
    for (int step = 0; step < 400; step++) {
        const int action = static_cast<int>(random() % 5);
        // An empty list has no cell to edit, so any action becomes an add; all but action 0 then
        // add at the end.
        if (model.empty() || action < 2) {
            Node* node = &nodes[static_cast<std::size_t>(nextId)];
            node->id = nextId++;
            if (action == 0) {
                list.AddFirst(node);
                model.insert(model.begin(), node->id);
            } else {
                list.AddLast(node);
                model.push_back(node->id);
            }
            continue;
        }
        const std::size_t at = random() % model.size();
        Node* atNode = &nodes[static_cast<std::size_t>(model[at])];
        Cell* atCell = list.Find(atNode);
        ASSERT_NE(atCell, nullptr);
        if (action == 4) {
            list.Remove(atNode);
            EXPECT_EQ(list.Find(atNode), nullptr);
            // A removed cell must be fully detached, or a walk starting from it could still enter
            // the list.
            EXPECT_EQ(atCell->List(), nullptr);
            EXPECT_EQ(atCell->Next(), nullptr);
            EXPECT_EQ(atCell->Previous(), nullptr);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            Node* node = &nodes[static_cast<std::size_t>(nextId)];
            node->id = nextId++;
            if (action == 2) {
                // With ids 4 7 and position 0, adding 9 before gives 9 4 7, and adding it after
                // gives 4 9 7.
                list.AddBefore(atCell, node);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), node->id);
            } else {
                list.AddAfter(atCell, node);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at) + 1, node->id);
            }
        }
        ExpectLinks(list, model);
    }
    std::vector<Node*> snapshot = list.Snapshot();
    ASSERT_EQ(snapshot.size(), model.size());
    for (std::size_t i = 0; i < model.size(); i++) {
        EXPECT_EQ(snapshot[i]->id, model[i]);
    }

    // Drops the ids recorded by the random removals, so that only those reported by the clear
    // remain. They must come in list order, front to back.
    Hooks::unlinked.clear();
    list.Clear();
    EXPECT_EQ(Hooks::unlinked, model);
    ExpectLinks(list, {});
}

TEST(LinkedNodeListTest, CellsOfNoOrAnotherListAreRefusedBeforeAnythingChanges) {
    Node a{1}, b{2}, c{3};
    List list;
    List other;
    list.AddLast(&a);
    Cell* foreign = other.AddLast(&b);

    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; all they
        // use comes in as arguments.
        void (*edit)(List&, Cell*, Node*);
        Cell* cell;
        const char* failure;
    };
    const Case cases[] = {
        {"before null", [](List& l, Cell* at, Node* n) { l.AddBefore(at, n); }, nullptr, "null cell"},
        {"after foreign", [](List& l, Cell* at, Node* n) { l.AddAfter(at, n); }, foreign, "foreign cell"},
        {"remove foreign", [](List& l, Cell* at, Node*) { l.Remove(at); }, foreign, "foreign cell"},
        {"remove null", [](List& l, Cell* at, Node*) { l.Remove(at); }, nullptr, "null cell"},
    };
    for (const Case& c2 : cases) {
        SCOPED_TRACE(c2.name);
        try {
            c2.edit(list, c2.cell, &c);
            ADD_FAILURE() << "no failure";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), c2.failure);
        }
        // The refused node got no cell, and neither list moved.
        EXPECT_EQ(c.cell, nullptr);
        ExpectLinks(list, {1});
        ExpectLinks(other, {2});
    }
    // The node does have a cell, but in the other list, so this list must not report it.
    EXPECT_EQ(list.Find(&b), nullptr);
    EXPECT_EQ(list.Find(nullptr), nullptr);
}

} // namespace
