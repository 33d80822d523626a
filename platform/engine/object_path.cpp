/*
 * Cuts a path into a starting point and a remainder, and follows the remainder part by part
 * through the transforms. The pieces are views into the caller's text, which must outlive them.
 */
#include "platform/engine/object_path.hpp"

#include "platform/engine/game_object.hpp"

namespace ts {

// "/Root/A/B" gives the root "Root" and the rest "A/B"; "/Root" leaves the rest empty.
PathStart split_path(std::string_view path) {
    PathStart s;
    if (path.empty() || path.front() != '/') {
        s.rest = path;
        return s;
    }
    path.remove_prefix(1);
    const size_t slash = path.find('/');
    s.absolute = true;
    s.root = path.substr(0, slash);
    s.rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    return s;
}

Transform* first_child_named(const Transform& parent, std::string_view name) {
    for (Transform* c : parent.children())
        if (c->game_object().name == name) return c;
    return nullptr;
}

Transform* walk_path(Transform* from, std::string_view rest, ChildIndex* index) {
    Transform* at = from;
    while (at && !rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Going above a root makes this null, which ends the loop and fails the whole path.
            at = at->parent();
            continue;
        }
        at = index ? index->child(*at, part) : first_child_named(*at, part);
    }
    return at;
}

}  // namespace ts
