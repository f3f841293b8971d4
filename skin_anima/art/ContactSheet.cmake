# Builds a review sheet of every rendered skin picture: each at 1x on a
# checkerboard (so transparency shows), labelled with its name and size.
# cmake -DSKIN=<skin dir> -DLIST=<picture list> -DOUT=<path without extension>
#       -DRSVG=<rsvg-convert> -P ContactSheet.cmake
file(STRINGS ${LIST} lines)
set(sheet_w 1360)
set(pad 10)
set(label_h 18)
set(x ${pad})
set(y ${pad})
set(row_h 0)
set(body "")
foreach(line IN LISTS lines)
  separate_arguments(parts UNIX_COMMAND "${line}")
  list(GET parts 0 name)
  list(GET parts 1 w)
  list(GET parts 2 h)
  math(EXPR tile_w "${w} + 2 * ${pad}")
  if(tile_w LESS 220)
    set(tile_w 220)
  endif()
  # Pictures made for the dark title strip are shown on the stage colour.
  set(backdrop "url(#checker)")
  if(name MATCHES "^wnd_")
    set(backdrop "#12141C")
  endif()
  math(EXPR tile_h "${h} + ${label_h} + 2 * ${pad}")
  math(EXPR right "${x} + ${tile_w}")
  if(right GREATER sheet_w)
    math(EXPR y "${y} + ${row_h} + ${pad}")
    set(x ${pad})
    set(row_h 0)
  endif()
  math(EXPR ix "${x} + (${tile_w} - ${w}) / 2")
  math(EXPR iy "${y} + ${pad}")
  math(EXPR ly "${y} + ${pad} + ${h} + 14")
  math(EXPR lx "${x} + 4")
  string(APPEND body
    "<rect x='${x}' y='${y}' width='${tile_w}' height='${tile_h}' fill='#FFFFFF' rx='4'/>\n"
    "<rect x='${ix}' y='${iy}' width='${w}' height='${h}' fill='${backdrop}'/>\n"
    "<image href='file://${SKIN}/${name}' x='${ix}' y='${iy}' width='${w}' height='${h}'/>\n"
    "<text x='${lx}' y='${ly}' font-family='DejaVu Sans' font-size='10' fill='#1B1E28'>${name} ${w}x${h}</text>\n")
  math(EXPR x "${x} + ${tile_w} + ${pad}")
  if(tile_h GREATER row_h)
    set(row_h ${tile_h})
  endif()
endforeach()
math(EXPR sheet_h "${y} + ${row_h} + ${pad}")
file(WRITE ${OUT}.svg
  "<svg xmlns='http://www.w3.org/2000/svg' width='${sheet_w}' height='${sheet_h}'>\n"
  "<defs><pattern id='checker' width='16' height='16' patternUnits='userSpaceOnUse'>"
  "<rect width='16' height='16' fill='#E9EBF0'/><rect width='8' height='8' fill='#C9CDD6'/>"
  "<rect x='8' y='8' width='8' height='8' fill='#C9CDD6'/></pattern></defs>\n"
  "<rect width='${sheet_w}' height='${sheet_h}' fill='#9AA0AC'/>\n${body}</svg>\n")
execute_process(COMMAND ${RSVG} -o ${OUT}.png ${OUT}.svg RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "rendering the review sheet failed")
endif()
message(STATUS "Review sheet: ${OUT}.png")
