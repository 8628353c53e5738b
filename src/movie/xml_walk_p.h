// Walking a movie's XML tree in document order without recursion, so that however deeply a movie
// nests its elements, the walk takes no more stack.
#pragma once

#include <pugixml.hpp>

namespace zentrik::movie {

// Calls `visit` for `top` and every node below it, parents before their children. `visit` may
// change a node's attributes, not the tree's shape.
template <typename Visit>
void ForEachNode(pugi::xml_node top, Visit&& visit)
{
    for (pugi::xml_node n = top; n;) {
        visit(n);
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != top && !n.next_sibling())
            n = n.parent();
        if (!n || n == top)
            break;
        n = n.next_sibling();
    }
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
