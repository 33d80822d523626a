#pragma once
// Object paths. "/Root/Child" starts at a scene root; "Child/Grandchild",
// "./Child" and "../Sibling" start at an object. One walker serves every
// lookup by path, so they all read a path the same way.

#include <string_view>

namespace ts {

class Transform;

struct PathStart {
    bool absolute = false;
    std::string_view root;  // absolute paths: the root's name
    std::string_view rest;  // what to walk from the start
};
PathStart split_path(std::string_view path);

// Finds a child by name faster than a scan, for callers that walk many
// paths over a tree that stands still meanwhile (a scene file's references).
class ChildIndex {
public:
    virtual ~ChildIndex() = default;
    // The first child of `parent` named `name`, or null.
    virtual Transform* child(Transform& parent, std::string_view name) = 0;
};

// Follows `rest` from `from`: empty parts and "." stay, ".." goes to the
// parent, a name goes to the first child of that name. Null when a step
// leads nowhere.
Transform* walk_path(Transform* from, std::string_view rest, ChildIndex* index = nullptr);
// The first child of that name, by scanning.
Transform* first_child_named(const Transform& parent, std::string_view name);

}  // namespace ts
