#include "framework/assets.hpp"
#include "lib/run.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

int main() { return tovrel::run(tovrel_embedded_assets()); }
