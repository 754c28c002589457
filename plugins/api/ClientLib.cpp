// The plug-in client library: binds the host API by name. Filled by the
// client-library work; the target exists so that plug-ins can link it.
namespace vorn::client {
int ClientLibVersion() { return 1; }
}  // namespace vorn::client
