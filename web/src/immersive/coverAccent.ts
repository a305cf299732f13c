// Measures a cover's colours once and remembers the result for the life of the page.
import { ACCENT_CACHE_SIZE, ACCENT_SAMPLE_SIZE, LruCache, accentFromPixels, type CoverAccent } from "./coverAccentRules";

const cache = new LruCache<CoverAccent>(ACCENT_CACHE_SIZE);

function loadImage(address: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.crossOrigin = "anonymous";
    image.decoding = "async";
    image.onload = () => resolve(image);
    image.onerror = () => reject("封面加载失败");
    image.src = address;
  });
}

export async function coverAccentFromImage(address: string): Promise<CoverAccent> {
  const cached = cache.get(address);
  if (cached) return cached;
  const image = await loadImage(address);
  const canvas = document.createElement("canvas");
  canvas.width = ACCENT_SAMPLE_SIZE;
  canvas.height = ACCENT_SAMPLE_SIZE;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) throw "无法读取封面颜色";
  let data: Uint8ClampedArray;
  try {
    context.drawImage(image, 0, 0, ACCENT_SAMPLE_SIZE, ACCENT_SAMPLE_SIZE);
    data = context.getImageData(0, 0, ACCENT_SAMPLE_SIZE, ACCENT_SAMPLE_SIZE).data;
  } catch (failure) {
    throw failure instanceof Error ? failure : "封面取色失败";
  }
  const accent = accentFromPixels(data);
  if (!accent) throw "封面颜色为空";
  cache.set(address, accent);
  return accent;
}
