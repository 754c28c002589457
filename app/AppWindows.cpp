/*
 * Gives the headless answer for starting a program: the request is logged and false is returned.
 */
#include "app/AppWindows.h"

#include "core/Report.h"

namespace vorn {

bool IAppWindows::StartDetached(const std::string& program, const std::vector<std::string>& args) {
  WriteLogStrF("StartDetached: no window program to start '%s' (%d arguments)", program.c_str(), int(args.size()));
  return false;
}

}  // namespace vorn
