#include <iostream>

#include "Version.h"

int main() {
  std::cout << "veltrix-cli " VELTRIX_VERSION "\n";
  return 0;
}
