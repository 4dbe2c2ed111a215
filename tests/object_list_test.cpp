// The owning object list: both ends, removal in each position, and destruction order.
#include "support/object_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/machine_fixture.h"

namespace {

// Each Named item appends its letter here as it is destroyed, so the tests can read which items
// went and in what order after the items themselves are gone.
std::vector<char> destroyed;

class Named : public ScreenObject {
 public:
  explicit Named(char name) : name_(name) {}
  ~Named() override { destroyed.push_back(name_); }

 private:
  char name_;
};

class ObjectListTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    destroyed.clear();
  }
  // Links node and item to each other but puts the node in no list. Once a test appends or
  // prepends it, Remove or Clear is expected to release both.
  ListNode* Node(char name) {
    auto* node = new ListNode;
    auto* item = new Named(name);
    node->Item = item;
    item->Node = node;
    return node;
  }
  ObjectList list;
};

TEST_F(ObjectListTest, FirstNodeSetsBothEnds) {
  for (auto link : {&Append, &Prepend}) {
    ObjectList l;
    ListNode* n = Node('a');
    link(l.Head, l.Tail, n);
    EXPECT_EQ(l.Head, n);
    EXPECT_EQ(l.Tail, n);
    EXPECT_EQ(n->Prev, nullptr);
    EXPECT_EQ(n->Next, nullptr);
    EXPECT_EQ(n->Item->Node, n);
    Clear(l.Head, l.Tail);
  }
}

TEST_F(ObjectListTest, ClearDestroysHeadToTail) {
  for (char c : {'A', 'B', 'C'}) Append(list.Head, list.Tail, Node(c));
  Clear(list.Head, list.Tail);
  EXPECT_EQ(destroyed, (std::vector<char>{'A', 'B', 'C'}));
  // Prepending A, B, C leaves C at the head, so clearing from head to tail logs C, B, A. This
  // round also reuses the list that the first Clear emptied.
  for (char c : {'A', 'B', 'C'}) Prepend(list.Head, list.Tail, Node(c));
  destroyed.clear();
  Clear(list.Head, list.Tail);
  EXPECT_EQ(destroyed, (std::vector<char>{'C', 'B', 'A'}));
  EXPECT_EQ(list.Head, nullptr);
  EXPECT_EQ(list.Tail, nullptr);
  EXPECT_TRUE(M().heap.LiveBlocks().empty()) << "nodes and items are released";
}

TEST_F(ObjectListTest, RemoveInEachPosition) {
  struct Case {
    int index;
    const char* left;
  };
  const Case cases[] = {{0, "BC"}, {1, "AC"}, {2, "AB"}};
  for (const auto& c : cases) {
    ObjectList l;
    ListNode* nodes[3];
    for (int i = 0; i < 3; ++i) Append(l.Head, l.Tail, nodes[i] = Node(static_cast<char>('A' + i)));
    destroyed.clear();
    // A separate variable, because Remove sets the pointer it is given to null; nodes[] keeps the
    // old addresses for the comparisons below.
    ListNode* victim = nodes[c.index];
    Remove(l.Head, l.Tail, victim);
    EXPECT_EQ(victim, nullptr);
    EXPECT_EQ(destroyed, (std::vector<char>{static_cast<char>('A' + c.index)}));
    std::string forward, backward;
    for (ListNode* n = l.Head; n; n = n->Next)
      forward += static_cast<char>('A' + (n == nodes[0] ? 0 : n == nodes[1] ? 1 : 2));
    // Walks the Prev links from the tail, inserting each letter in front, so the result reads head
    // to tail. With index 1, C gives "C", then A gives "AC".
    for (ListNode* n = l.Tail; n; n = n->Prev)
      backward.insert(backward.begin(), static_cast<char>('A' + (n == nodes[0] ? 0 : n == nodes[1] ? 1 : 2)));
    EXPECT_EQ(forward, c.left);
    EXPECT_EQ(backward, c.left);
    EXPECT_EQ(l.Head->Prev, nullptr);
    EXPECT_EQ(l.Tail->Next, nullptr);
    Clear(l.Head, l.Tail);
  }
}

TEST_F(ObjectListTest, RemoveTheOnlyNodeEmptiesTheList) {
  ListNode* n = Node('x');
  Append(list.Head, list.Tail, n);
  Remove(list.Head, list.Tail, n);
  EXPECT_EQ(list.Head, nullptr);
  EXPECT_EQ(list.Tail, nullptr);
  EXPECT_EQ(destroyed, (std::vector<char>{'x'}));
  Clear(list.Head, list.Tail);  // empty: nothing happens
  // The one entry is the 'x' logged by Remove; a second would mean Clear destroyed something.
  EXPECT_EQ(destroyed.size(), 1u);
}

}  // namespace
