// assetgen OUTDIR: draws every picture, atlas, bitmap font and sound the game names into OUTDIR and
// lists them in OUTDIR/ASSETS.txt. Output depends only on this program and the DejaVu font files.
#include <cstdio>

#include "tools/assetgen/canvas.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: assetgen OUTDIR\n");
    return 1;
  }
  gen::Output out(argv[1]);
  gen::makeStars(out);
  gen::makeGameScreen(out);
  gen::makeDialogs(out);
  gen::makeMenus(out);
  gen::makeAtlases(out);
  gen::makeFonts(out);
  gen::makeSounds(out);
  out.writeList();
  return 0;
}
