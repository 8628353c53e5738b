// Walking a movie's XML tree in document order without recursion, so that however deeply a movie
// nests its elements, the walk takes no more stack.
#pragma once

#include <pugixml.hpp>

namespace zentrik::movie {

// Calls `visit(node, depth)` for `top` (depth 0) and every node below it, parents before their
// children, until `visit` returns false; returns false when it stopped early. `visit` may change
// a node's attributes, not the tree's shape.
template <typename Visit>
bool WalkNodes(pugi::xml_node top, Visit&& visit)
{
    int depth = 0;
    for (pugi::xml_node n = top; n;) {
        if (!visit(n, depth))
            return false;
        if (n.first_child()) {
            n = n.first_child();
            ++depth;
            continue;
        }
        while (n && n != top && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (!n || n == top)
            break;
        n = n.next_sibling();
    }
    return true;
}

// Calls `visit` for `top` and every node below it, parents before their children. `visit` may
// change a node's attributes, not the tree's shape.
template <typename Visit>
void ForEachNode(pugi::xml_node top, Visit&& visit)
{
    WalkNodes(top, [&](pugi::xml_node n, int) {
        visit(n);
        return true;
    });
}

// The same for the elements only.
template <typename Visit>
void ForEachElement(pugi::xml_node top, Visit&& visit)
{
    ForEachNode(top, [&](pugi::xml_node n) {
        if (n.type() == pugi::node_element)
            visit(n);
    });
}

} // namespace zentrik::movie
