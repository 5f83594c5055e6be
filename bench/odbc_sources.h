// The peer of the benchmarks over unixODBC's data sources: the driver
// manager's own loop over SQLDataSources, an environment per listing, with
// the library loaded by name as the engine loads it.
#pragma once
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

class DataSourceLoop {
  using Ret = short;
  using AllocEnv = Ret (*)(void**);
  using FreeEnv = Ret (*)(void*);
  using Sources = Ret (*)(void*, unsigned short, unsigned char*, short, short*, unsigned char*, short, short*);

public:
  DataSourceLoop() {
    void* lib = ::dlopen("libodbc.so.2", RTLD_NOW);
    if (!lib) Fail("libodbc.so.2 cannot be loaded");
    alloc_ = reinterpret_cast<AllocEnv>(::dlsym(lib, "SQLAllocEnv"));
    free_ = reinterpret_cast<FreeEnv>(::dlsym(lib, "SQLFreeEnv"));
    sources_ = reinterpret_cast<Sources>(::dlsym(lib, "SQLDataSources"));
    if (!alloc_ || !free_ || !sources_) Fail("the driver manager lacks its ODBC 2 calls");
  }

  // How many data sources one listing gives, from the directions given:
  // {2} lists every data source as a program does; {31, 32} the user's then
  // the system's, as the engine reads them.
  int List(std::initializer_list<unsigned short> firsts) {
    void* env = nullptr;
    if (alloc_(&env) != 0) Fail("SQLAllocEnv failed");
    unsigned char name[256], desc[256];
    short n1 = 0, n2 = 0;
    int count = 0;
    for (unsigned short first : firsts)
      for (unsigned short dir = first; sources_(env, dir, name, sizeof name, &n1, desc, sizeof desc, &n2) <= 1; dir = 1)
        ++count;
    free_(env);
    return count;
  }

private:
  [[noreturn]] static void Fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::exit(1);
  }
  AllocEnv alloc_;
  FreeEnv free_;
  Sources sources_;
};
