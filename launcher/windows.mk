# Cross-compiles the Windows launcher with mingw-w64: dist/Lodrin.exe (static, GUI subsystem,
# the app files inside) and dist/Lodrin-win64.zip holding it. Called by `make windows`.
#   make -f launcher/windows.mk
CXX_WIN   := x86_64-w64-mingw32-g++-posix
OUT       := build/windows
DIST      := dist
# The cross compiler must not see the host's /usr/include; it gets an include root that holds
# nothing but Boost.
INCLUDES  := $(OUT)/include

SOURCES   := app_routes.cpp app_server.cpp browser_search.cpp content_type.cpp embedded_tree.cpp \
             startup.cpp system_host_windows.cpp main.cpp
OBJECTS   := $(SOURCES:%.cpp=$(OUT)/launcher/%.o) $(OUT)/tree/embedded_files.o

CXXFLAGS  := -std=c++20 -O2 -ffp-contract=off -Wall -Wextra -I. -isystem $(INCLUDES) \
             -D_WIN32_WINNT=0x0A00 -DWIN32_LEAN_AND_MEAN -MMD -MP
LDFLAGS   := -static -mwindows -municode -s
LIBS      := -lws2_32 -lmswsock

# The embedded tree is regenerated on every run (cheap); its source changes only when a file
# of the tree was added, removed or changed, so only then is it recompiled.
TREE_STATUS := $(shell mkdir -p $(OUT)/tree && cmake -DSOURCE_DIR=$(CURDIR) -DOUTPUT_DIR=$(OUT)/tree \
                 -P launcher/embed_tree.cmake >/dev/null 2>&1 || echo failed)
ifneq ($(TREE_STATUS),)
$(error Die App-Dateien konnten nicht eingebettet werden (launcher/embed_tree.cmake))
endif

.PHONY: all
all: $(DIST)/Lodrin-win64.zip

$(DIST)/Lodrin-win64.zip: $(DIST)/Lodrin.exe
	rm -f $@
	cd $(DIST) && zip -q -X Lodrin-win64.zip Lodrin.exe

$(DIST)/Lodrin.exe: $(OBJECTS)
	@mkdir -p $(DIST)
	$(CXX_WIN) $(LDFLAGS) -o $@ $(OBJECTS) $(LIBS)

$(INCLUDES)/boost:
	@mkdir -p $(INCLUDES)
	ln -sfn /usr/include/boost $@

$(OUT)/launcher/%.o: launcher/%.cpp | $(INCLUDES)/boost
	@mkdir -p $(dir $@)
	$(CXX_WIN) $(CXXFLAGS) -c $< -o $@

$(OUT)/tree/embedded_files.o: $(OUT)/tree/embedded_files.cpp | $(INCLUDES)/boost
	$(CXX_WIN) $(CXXFLAGS) -c $< -o $@

-include $(OBJECTS:.o=.d)
