/*
 * Links and unlinks nodes of a doubly linked list whose ends belong to the caller, and destroys
 * items together with their nodes. The outer links of the end nodes are null, and an empty list
 * has both ends null, which is why testing tail alone is enough when adding.
 */
#include "support/object_list.h"

void Prepend(ListNode*& head, ListNode*& tail, ListNode* node) {
  node->Prev = nullptr;
  if (tail == nullptr) {
    head = tail = node;
    node->Next = nullptr;
  } else {
    node->Next = head;
    head->Prev = node;
    head = node;
  }
}

void Append(ListNode*& head, ListNode*& tail, ListNode* node) {
  node->Next = nullptr;
  if (tail == nullptr) {
    head = tail = node;
    node->Prev = nullptr;
  } else {
    node->Prev = tail;
    tail->Next = node;
    tail = node;
  }
}

void Remove(ListNode*& head, ListNode*& tail, ListNode*& node) {
  // Equal ends mean a single node, taken to be the one passed in.
  if (head == tail) {
    head = tail = nullptr;
  } else if (node == head) {
    head = node->Next;
    head->Prev = nullptr;
  } else if (node == tail) {
    tail = node->Prev;
    tail->Next = nullptr;
  } else {
    node->Next->Prev = node->Prev;
    node->Prev->Next = node->Next;
  }
  // The neighbours are already joined, so a destructor that walks the list no longer meets this
  // node.
  node->Item->Done(true);
  node->Item = nullptr;
  delete node;
  node = nullptr;
}

void Clear(ListNode*& head, ListNode*& tail) {
  ListNode* node = head;
  while (node != nullptr) {
    // Read the link before anything is destroyed: an item's destructor may run any code.
    ListNode* next = node->Next;
    node->Item->Done(true);
    node->Item = nullptr;
    delete node;
    node = next;
  }
  head = tail = nullptr;
}
