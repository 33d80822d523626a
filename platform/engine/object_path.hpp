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

// Follows `rest` from `from`: empty parts and "." stay, ".." goes to the
// parent, a name goes to the first child of that name. Null when a step
// leads nowhere.
Transform* walk_path(Transform* from, std::string_view rest);

}  // namespace ts
