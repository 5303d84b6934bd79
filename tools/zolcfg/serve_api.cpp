/*
 * Builds the table of HTTP routes that maps a method and a path pattern to a handler running the
 * configuration commands. A handler takes names from the path's "*" segments, options from the
 * query and fields from the JSON body, and passes them with the call's context to a command. What
 * a command prints is collected in the call's output, from which the response is made. Handlers
 * that change something make the change first and then, where they answer with content, mostly run
 * a reading command for it. No handler catches anything: refusals and usage errors leave it as
 * exceptions.
 */
#include "serve_api.h"

#include <utility>

#include "import_document.h"
#include "names.h"
#include "transfer.h"

namespace zolcfg {

namespace {

// How refusals of an import document name it.
constexpr const char* kImportBodyName = "the request body";

// Runs one command and answers the JSON it answered, with that status.
template <class Command>
HttpResponse Answer(ApiCall& call, int status, Command&& command) {
  // The output belongs to the call and may hold what an earlier command of the same handler
  // answered, so it is emptied before the command whose JSON becomes the body.
  call.output.Clear();
  command(call.context);
  return JsonResponse(status, call.output.json());
}

HttpResponse NoContent() {
  HttpResponse response;
  response.status = 204;
  return response;
}

// A flag of the query: absent, "0" or "false" is off; present bare, "1" or "true" is on.
bool Flag(const Query& query, const std::string& name) {
  // Other spellings are refused rather than taken as off: with "dryrun=yes" read as off, an import
  // meant as a trial would be carried out. The comparison is exact, so "True" is refused too.
  const auto found = query.find(name);
  if (found == query.end() || found->second == "0" || found->second == "false") return false;
  if (found->second.empty() || found->second == "1" || found->second == "true") return true;
  throw UsageError("the query's " + name + " takes 1 or 0, not \"" + found->second + "\"");
}

// An optional flag of the body: absent or null is false, while the text "true" or the number 1 is
// refused. It does not check that the body is an object; its caller has run TextField, which does,
// before.
bool BoolField(const Json& body, const char* field) {
  const auto found = body.find(field);
  if (found == body.end() || found->is_null()) return false;
  if (!found->is_boolean())
    throw UsageError(std::string("the body's \"") + field + "\" must be true or false");
  return found->get<bool>();
}

// The instance of `kind` that the path's names give: a store type's or store's name first, a file
// filter's store type and extension, nothing for the manager.
Instance InstanceOf(Entity kind, const std::vector<std::string>& names) {
  // The names may hold more than is used here: for a filter's attribute they are store type,
  // extension and attribute, and the last is left to the caller. Too few names make at() throw
  // std::out_of_range.
  Instance instance{kind, {}, {}};
  if (kind != Entity::Manager) instance.name = names.at(0);
  if (kind == Entity::Filter) instance.extension = names.at(1);
  return instance;
}

// The instance after `attribute` of it was set to `value`: one found by the attribute it is named
// by is found by its new value from then on.
Instance AfterSet(Instance instance, const std::string& attribute, const std::string& value) {
  // The name compared below is the one of the attribute found, not the text of the request, so
  // whatever spelling FindAttribute accepts leads to the same case. An unknown attribute leaves
  // the instance as it was.
  const AttributeInfo* known = FindAttribute(instance.kind, Wide(attribute, "the attribute"));
  if (known == nullptr) return instance;
  if (instance.kind == Entity::Filter && known->name == u"extension") instance.extension = value;
  if ((instance.kind == Entity::StoreType || instance.kind == Entity::Store) &&
      known->name == u"name")
    instance.name = value;
  return instance;
}

// GET and PUT of one attribute of `kind`'s instances below `prefix`.
void AddAttributeRoutes(std::vector<ApiRoute>& routes, std::vector<std::string> prefix,
                        Entity kind) {
  // Adds one more "*" behind those of the prefix, so the attribute is the last name whatever the
  // kind: the first for the manager, the second for a store, the third for a filter. That is why
  // the handlers take it with back().
  prefix.insert(prefix.end(), {"attributes", "*"});
  routes.push_back({"GET", prefix, [kind](ApiCall& call) {
                      return Answer(call, 200, [&](Context& context) {
                        Get(context, InstanceOf(kind, call.names), call.names.back());
                      });
                    }});
  routes.push_back(
      {"PUT", prefix, [kind](ApiCall& call) {
         const std::string value = TextField(call.body, "value");
         const std::string& attribute = call.names.back();
         Set(call.context, InstanceOf(kind, call.names), attribute, value);
         // Must follow Set and come before the reading: after setting the name of store "A" to
         // "B", a Get for "A" would look for a name the store no longer bears, so the answer is
         // read from "B".
         const Instance changed = AfterSet(InstanceOf(kind, call.names), attribute, value);
         return Answer(call, 200, [&](Context& context) { Get(context, changed, attribute); });
       }});
}

// GET, DELETE and rename of a store type or store, and the attributes below it.
void AddNamedRoutes(std::vector<ApiRoute>& routes, const std::string& collection, Entity kind) {
  routes.push_back({"GET", {"api", collection, "*"}, [kind](ApiCall& call) {
                      return Answer(call, 200, [&](Context& context) {
                        Show(context, InstanceOf(kind, call.names));
                      });
                    }});
  // Passes no description, which is something the filter route below can give.
  routes.push_back({"DELETE", {"api", collection, "*"}, [kind](ApiCall& call) {
                      Delete(call.context, InstanceOf(kind, call.names), std::nullopt);
                      return NoContent();
                    }});
  // The answer shows the object under its new name, since the one in the path no longer finds it
  // once Rename is done.
  routes.push_back({"POST", {"api", collection, "*", "rename"}, [kind](ApiCall& call) {
                      const std::string newName = TextField(call.body, "name");
                      Rename(call.context, kind, call.names[0], newName);
                      return Answer(call, 200, [&](Context& context) {
                        Show(context, Instance{kind, newName, {}});
                      });
                    }});
  AddAttributeRoutes(routes, {"api", collection, "*"}, kind);
}

void AddStoreTypeRoutes(std::vector<ApiRoute>& routes) {
  routes.push_back({"GET", {"api", "storetypes"}, [](ApiCall& call) {
                      return Answer(call, 200, [](Context& context) { ListStoreTypes(context); });
                    }});
  routes.push_back({"POST", {"api", "storetypes"}, [](ApiCall& call) {
                      const std::string name = TextField(call.body, "name");
                      const std::string plugin = TextField(call.body, "plugin");
                      // The whole object is checked and turned into texts of the form
                      // attribute=value before CreateStoreType runs, so a member that is not a
                      // text ends the request with nothing created. An absent or null "attributes"
                      // gives an empty list.
                      std::vector<std::string> assignments;
                      if (const auto given = call.body.find("attributes");
                          given != call.body.end() && !given->is_null()) {
                        if (!given->is_object())
                          throw UsageError("the body's \"attributes\" must be an object");
                        for (const auto& [attribute, value] : given->items()) {
                          if (!value.is_string())
                            throw UsageError("the body's attribute \"" + attribute +
                                             "\" must be a text");
                          assignments.push_back(attribute + "=" + value.get<std::string>());
                        }
                      }
                      CreateStoreType(call.context, name, plugin, assignments);
                      return Answer(call, 201, [&](Context& context) {
                        Show(context, Instance{Entity::StoreType, name, {}});
                      });
                    }});
  AddNamedRoutes(routes, "storetypes", Entity::StoreType);
  // Bypasses Answer because the icon is bytes, not JSON: it empties the output itself and takes
  // the collected text as the body.
  routes.push_back({"GET", {"api", "storetypes", "*", "icon"}, [](ApiCall& call) {
                      call.output.Clear();
                      // "-" is the command's standard output, here the response: no file is
                      // ever written for a request.
                      Icon(call.context, call.names[0], "-");
                      HttpResponse response;
                      response.contentType = "image/x-icon";
                      response.body = call.output.text();
                      return response;
                    }});
  routes.push_back({"GET", {"api", "storetypes", "*", "filters"}, [](ApiCall& call) {
                      return Answer(call, 200,
                                    [&](Context& context) { ListFilters(context, call.names[0]); });
                    }});
  routes.push_back({"POST", {"api", "storetypes", "*", "filters"}, [](ApiCall& call) {
                      const std::string extension = TextField(call.body, "extension");
                      const std::string description = TextField(call.body, "description");
                      CreateFilter(call.context, call.names[0], extension, description,
                                   BoolField(call.body, "userdefined"));
                      // Answers with all filters of the store type, not just the new one.
                      return Answer(call, 201,
                                    [&](Context& context) { ListFilters(context, call.names[0]); });
                    }});
  routes.push_back({"DELETE", {"api", "storetypes", "*", "filters", "*"}, [](ApiCall& call) {
                      // An absent description and an empty one are kept apart: without the
                      // parameter Delete gets nullopt, with a bare "description" it gets an empty
                      // text.
                      const auto description = call.query.find("description");
                      Delete(call.context, InstanceOf(Entity::Filter, call.names),
                             description == call.query.end()
                                 ? std::nullopt
                                 : std::optional<std::string>(description->second));
                      return NoContent();
                    }});
  AddAttributeRoutes(routes, {"api", "storetypes", "*", "filters", "*"}, Entity::Filter);
}

void AddStoreRoutes(std::vector<ApiRoute>& routes) {
  routes.push_back({"GET", {"api", "stores"}, [](ApiCall& call) {
                      return Answer(call, 200, [](Context& context) { ListStores(context); });
                    }});
  routes.push_back({"POST", {"api", "stores"}, [](ApiCall& call) {
                      const std::string name = TextField(call.body, "name");
                      const std::string storeType = TextField(call.body, "storetype");
                      // The one optional text here: a store can be created without a parameter,
                      // and a missing or null one is passed on as an empty text.
                      const std::string parameter = TextField(call.body, "parameter", true);
                      CreateStore(call.context, name, storeType, parameter);
                      return Answer(call, 201, [&](Context& context) {
                        Show(context, Instance{Entity::Store, name, {}});
                      });
                    }});
  AddNamedRoutes(routes, "stores", Entity::Store);
}

void AddManagerAndTransferRoutes(std::vector<ApiRoute>& routes) {
  routes.push_back({"GET", {"api", "manager"}, [](ApiCall& call) {
                      return Answer(call, 200, [](Context& context) {
                        Show(context, Instance{Entity::Manager, {}, {}});
                      });
                    }});
  AddAttributeRoutes(routes, {"api", "manager"}, Entity::Manager);
  routes.push_back({"GET", {"api", "export"}, [](ApiCall& call) {
                      // The document as the command prints it, written as it is read.
                      HttpResponse response;
                      response.contentType = kJsonType;
                      // ExportText returns the document itself, so the call's output plays no part
                      // here and needs no clearing.
                      response.body = ExportText(call.context);
                      return response;
                    }});
  routes.push_back(
      {"POST", {"api", "import"}, [](ApiCall& call) {
         // Both flags are read before the document is checked, so a bad flag is refused before
         // anything is imported.
         const ImportOptions options{Flag(call.query, "prune"), Flag(call.query, "dryrun")};
         // Works on the body as it was received, not on the parsed call.body the other handlers
         // read.
         const ImportDocument document = CheckImportDocument(call.rawBody, kImportBodyName);
         Json steps = Import(call.context, document, kImportBodyName, options);
         return JsonResponse(200, Json{{"steps", std::move(steps)}});
       }});
}

}  // namespace

// A missing answer is a mistake in a route, such as one using Answer for a command that prints
// text, and not the client's doing; hence std::logic_error and not UsageError.
const Json& CollectedOutput::json() const {
  if (!json_) throw std::logic_error("the command answered no JSON");
  return *json_;
}

// With each "*" standing for one segment, no two routes of the same method fit the same path, so
// the order of the entries decides nothing. A new route should keep it that way.
std::vector<ApiRoute> ApiRoutes() {
  std::vector<ApiRoute> routes;
  AddStoreTypeRoutes(routes);
  AddStoreRoutes(routes);
  AddManagerAndTransferRoutes(routes);
  return routes;
}

// Tells a missing field from an empty one: "" is returned as given even when the field is
// required, while absent and null are refused unless `optional`. Numbers and booleans are refused
// rather than converted.
std::string TextField(const Json& body, const char* field, bool optional) {
  if (!body.is_object()) throw UsageError("the body must be a JSON object");
  const auto found = body.find(field);
  if (found == body.end() || found->is_null()) {
    if (optional) return {};
    throw UsageError(std::string("the body has no \"") + field + "\"");
  }
  if (!found->is_string())
    throw UsageError(std::string("the body's \"") + field + "\" must be a text");
  return found->get<std::string>();
}

}  // namespace zolcfg
