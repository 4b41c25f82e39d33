#include "screens/table/table_fx_links.h"

#include "services/app/service_scope.h"

namespace {
// The object property that names the effect links of a widget tree.
constexpr const char* FX_PROPERTY = "quorval_table_fx";
}  // namespace

const TableFx* TableFx::of(const QObject* object) { return ServiceScope::find_as<TableFx>(object, FX_PROPERTY); }

void TableFx::attach_to(QObject* root) { ServiceScope::attach(root, FX_PROPERTY, this); }
