// The profile picture: the centred square of the chosen image, scaled to 256 × 256
// with high-quality smoothing and encoded as JPEG at 0.85. The server takes at most
// 204,800 characters of data URL.
export const AVATAR_SIZE = 256;
export const AVATAR_QUALITY = 0.85;
export const AVATAR_MAX_CHARS = 204_800;

export class AvatarError extends Error {
  override readonly name = "AvatarError";
}

/** The source rectangle: the largest centred square of the image. */
export function centredSquare(width: number, height: number): { sx: number; sy: number; side: number } {
  const side = Math.min(width, height);
  return { sx: Math.floor((width - side) / 2), sy: Math.floor((height - side) / 2), side };
}

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new AvatarError("Failed to read file")));
    reader.onerror = () => reject(new AvatarError("Failed to read file"));
    reader.readAsDataURL(file);
  });
}

function decode(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new AvatarError("Failed to load image"));
    image.src = src;
  });
}

/** The avatar data URL of an image file; an `AvatarError` says what went wrong. */
export async function avatarFromFile(file: Blob): Promise<string> {
  const image = await decode(await readAsDataUrl(file));
  const canvas = document.createElement("canvas");
  canvas.width = AVATAR_SIZE;
  canvas.height = AVATAR_SIZE;
  const context = canvas.getContext("2d");
  if (!context) throw new AvatarError("Canvas unavailable");
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = "high";
  const { sx, sy, side } = centredSquare(image.naturalWidth, image.naturalHeight);
  context.drawImage(image, sx, sy, side, side, 0, 0, AVATAR_SIZE, AVATAR_SIZE);
  const url = canvas.toDataURL("image/jpeg", AVATAR_QUALITY);
  if (url.length > AVATAR_MAX_CHARS) throw new AvatarError("Avatar exceeds 200KB after crop. Try a smaller source image.");
  return url;
}
