#pragma once
// The common ancestor of the objects the system keeps in lists (windows, buttons, exit
// procedures) and the owning doubly linked list that holds them.
#include <cstdint>

#include "support/heap_object.h"

struct ListNode;

// Method tables. The virtual operations of each object type are declared in the order of its
// method table's slots, as the type's description lays them out: a descendant keeps its
// ancestor's slots in place and adds its own after them, and the destructor is a slot too,
// reached through Done with a release request. Each type names its slots in one line.
class ScreenObject : public HeapObject {
 public:
  ScreenObject() = default;
  ScreenObject(const ScreenObject&) = delete;
  ScreenObject& operator=(const ScreenObject&) = delete;

  // Slots: Draw, Extra1, Extra2, Extra3, Query, then the destructor.
  virtual void Draw() {}
  virtual void Extra1() {}
  virtual void Extra2() {}
  virtual void Extra3() {}
  virtual bool Query(int16_t a, int16_t b, int16_t c, int16_t d) {
    (void)a, (void)b, (void)c, (void)d;
    return false;
  }
  virtual ~ScreenObject() = default;

  // The destructor as an operation: the type's own clean-up, then its ancestors', and the
  // object's memory released only when asked.
  void Done(bool release) {
    if (release)
      delete this;
    else
      this->~ScreenObject();
  }

  // The node that holds the object while it is in a list.
  ListNode* Node = nullptr;
};

struct ListNode : HeapObject {
  ScreenObject* Item = nullptr;
  ListNode* Prev = nullptr;
  ListNode* Next = nullptr;
};

// A list is a pair of variables owned by its user; the operations take both ends by reference.
struct ObjectList {
  ListNode* Head = nullptr;
  ListNode* Tail = nullptr;
};

// Link a prepared node (Item and the item's Node already set) at the head or the tail.
void Prepend(ListNode*& head, ListNode*& tail, ListNode* node);
void Append(ListNode*& head, ListNode*& tail, ListNode* node);
// Unlink the node, destroy its item with release, release the node, and set node to none.
void Remove(ListNode*& head, ListNode*& tail, ListNode*& node);
// Destroy every item and release every node, head to tail; the list is left empty.
void Clear(ListNode*& head, ListNode*& tail);
