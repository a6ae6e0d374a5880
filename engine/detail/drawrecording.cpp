/*
 * Stores draw calls in order and plays them back through SDL. Geometry from all calls shares two
 * arrays, and each call keeps its offsets and counts into them, so a recording must be replayed
 * with its arrays unchanged. Textures are kept as bare pointers and must still exist at replay.
 */
#include "engine/detail/drawrecording.h"

namespace engine {

void DrawRecording::clear() {
  calls.clear();
  vertices.clear();
  indices.clear();
}

void DrawRecording::addGeometry(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Vertex* v,
                                int vertexCount, const int* index, int indexCount) {
  DrawCall call;
  call.kind = DrawCall::Geometry;
  call.texture = texture;
  call.blend = blend;
  // Offsets are used because growing the arrays may move them. The indices stay relative to the
  // call's own first vertex.
  call.firstVertex = static_cast<int>(vertices.size());
  call.vertexCount = vertexCount;
  call.firstIndex = static_cast<int>(indices.size());
  call.indexCount = indexCount;
  vertices.insert(vertices.end(), v, v + vertexCount);
  indices.insert(indices.end(), index, index + indexCount);
  calls.push_back(call);
}

void replay(SDL_Renderer* sdl, const DrawRecording& r) {
  for (const DrawCall& c : r.calls) {
    switch (c.kind) {
      case DrawCall::Clear:
        SDL_SetRenderDrawColor(sdl, c.color.r, c.color.g, c.color.b, c.color.a);
        SDL_RenderClear(sdl);
        break;
      case DrawCall::Target:
        SDL_SetRenderTarget(sdl, c.texture);
        break;
      case DrawCall::Copy:
        SDL_SetTextureBlendMode(c.texture, c.blend);
        SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
        SDL_SetTextureAlphaMod(c.texture, c.color.a);
        if (c.turned) {
          // The null centre makes SDL turn the picture about the middle of its destination.
          SDL_RenderCopyExF(sdl, c.texture, c.part ? &c.src : nullptr, c.whole ? nullptr : &c.dst,
                            c.degrees, nullptr, c.flip);
        } else {
          SDL_RenderCopyF(sdl, c.texture, c.part ? &c.src : nullptr, c.whole ? nullptr : &c.dst);
        }
        break;
      case DrawCall::Fill:
        SDL_SetRenderDrawBlendMode(sdl, c.blend);
        SDL_SetRenderDrawColor(sdl, c.color.r, c.color.g, c.color.b, c.color.a);
        SDL_RenderFillRectF(sdl, c.whole ? nullptr : &c.dst);
        break;
      case DrawCall::Geometry: {
        // The blend mode a batch draws with is put back after it, as the renderer does.
        SDL_BlendMode before = SDL_BLENDMODE_NONE;
        if (c.texture) {
          SDL_GetTextureBlendMode(c.texture, &before);
          SDL_SetTextureBlendMode(c.texture, c.blend);
        } else {
          SDL_SetRenderDrawBlendMode(sdl, c.blend);
        }
        // If an earlier call added 4 vertices, firstVertex is 4, and index 0 here means the fifth
        // stored vertex.
        SDL_RenderGeometry(sdl, c.texture, r.vertices.data() + c.firstVertex, c.vertexCount,
                           r.indices.data() + c.firstIndex, c.indexCount);
        // The draw blend mode needs no restoring, as each fill and untextured batch sets its own.
        if (c.texture) SDL_SetTextureBlendMode(c.texture, before);
        break;
      }
    }
  }
}

}  // namespace engine
