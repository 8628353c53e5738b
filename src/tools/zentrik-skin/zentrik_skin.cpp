#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "skin_tool.h"

namespace {

int Usage()
{
    std::cerr
        << "usage:\n"
           "  zentrik-skin render <movie> <out.png> [--size WxH] [--time HH:MM:SS] [--date TEXT]\n"
           "                      [--seconds on|off] [--scale-mode 0-3]\n"
           "  zentrik-skin check <skin>\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace zentrik::movie::tool;
    if (argc < 3)
        return Usage();
    std::string cmd = argv[1];
    if (cmd == "check" && argc == 3)
        return CheckSkin(argv[2], std::cout);
    if (cmd != "render" || argc < 4)
        return Usage();
    RenderOptions o;
    for (int i = 4; i < argc; ++i) {
        std::string opt = argv[i];
        if (i + 1 >= argc)
            return Usage();
        std::string v = argv[++i];
        if (opt == "--size") {
            if (std::sscanf(v.c_str(), "%dx%d", &o.Width, &o.Height) != 2 || o.Width <= 0
                || o.Height <= 0 || o.Width > 8192 || o.Height > 8192) {
                std::cerr << "zentrik-skin: --size wants WxH, each 1 to 8192\n";
                return 2;
            }
        } else if (opt == "--time") {
            if (std::sscanf(v.c_str(), "%d:%d:%d", &o.Hour, &o.Minute, &o.Second) != 3 || o.Hour < 0
                || o.Hour > 23 || o.Minute < 0 || o.Minute > 59 || o.Second < 0 || o.Second > 59) {
                std::cerr << "zentrik-skin: --time wants HH:MM:SS\n";
                return 2;
            }
        } else if (opt == "--date") {
            o.Date = v;
        } else if (opt == "--seconds") {
            if (v != "on" && v != "off")
                return Usage();
            o.Seconds = v == "on";
        } else if (opt == "--scale-mode") {
            if (v.size() != 1 || v[0] < '0' || v[0] > '3')
                return Usage();
            o.ScaleMode = v[0] - '0';
        } else {
            return Usage();
        }
    }
    return RenderSkin(argv[2], argv[3], o, std::cout, std::cerr);
}
