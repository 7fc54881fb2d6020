// The writer's folder tree: its calls, and the pure helpers that the documents home,
// the bulk bar and the editor's document menu share (names, paths, depth rules and
// the options of a move menu).
import { z } from "zod";
import { apiClient, type Envelope } from "../api/apiClient.ts";
import { apiEndpoints } from "../api/apiEndpoints.ts";
import { queryKeys } from "../api/queryKeys.ts";

export interface FolderNode {
  id: string;
  name: string;
  parentId: string | null;
  documentCount: number;
  children: FolderNode[];
}

const folderNodeSchema: z.ZodType<FolderNode> = z.lazy(() =>
  z.object({
    id: z.string(),
    name: z.string(),
    parentId: z.string().nullable().catch(null),
    documentCount: z.number().int().catch(0),
    children: z.array(folderNodeSchema).catch([]),
  }),
);

export const folderTreeKey = queryKeys.folders.tree;
/** How long the tree stays fresh on the home; the editor's menu keeps it longer. */
export const FOLDERS_FRESH_HOME_MS = 10_000;
export const FOLDERS_FRESH_EDITOR_MS = 30_000;

/** Deepest allowed depth index per plan; root-level folders have depth 0. */
const DEPTH_LIMIT: Record<string, number> = { free: 2, spark: 3, pro: 5, max: 8 };

export function folderDepthLimit(plan: string | null | undefined): number {
  return DEPTH_LIMIT[plan ?? ""] ?? DEPTH_LIMIT.free!;
}

/** What messages call "levels": a plan allows depth + 1 of them. */
export function folderLevels(plan: string | null | undefined): number {
  return folderDepthLimit(plan) + 1;
}

// ---- calls ----

export async function fetchFolderTree(): Promise<FolderNode[]> {
  const { data } = await apiClient.get<Envelope<unknown[]>>(apiEndpoints.folders.root);
  return (data.data ?? []).map((node) => folderNodeSchema.parse(node));
}

export async function createFolder(name: string, parentId: string | null): Promise<FolderNode> {
  const { data } = await apiClient.post<Envelope<unknown>>(apiEndpoints.folders.root, { name, parentId });
  return folderNodeSchema.parse(data.data);
}

export async function renameFolder(id: string, name: string): Promise<void> {
  await apiClient.patch(apiEndpoints.folders.byId(id), { name });
}

export async function moveFolder(id: string, parentId: string | null): Promise<void> {
  await apiClient.patch(apiEndpoints.folders.byId(id), { parentId });
}

export async function deleteFolder(id: string, deleteDocuments: boolean): Promise<void> {
  await apiClient.delete(apiEndpoints.folders.byId(id), { params: { deleteDocuments: deleteDocuments ? "true" : "false" } });
}

export function folderTreeQuery(staleTime: number) {
  return { queryKey: folderTreeKey, queryFn: fetchFolderTree, staleTime } as const;
}

// ---- tree helpers ----

function* walk(nodes: readonly FolderNode[], depth = 0): Generator<[FolderNode, number]> {
  for (const node of nodes) {
    yield [node, depth];
    yield* walk(node.children, depth + 1);
  }
}

export function findFolder(tree: readonly FolderNode[], id: string | null | undefined): FolderNode | null {
  if (!id) return null;
  for (const [node] of walk(tree)) if (node.id === id) return node;
  return null;
}

export function folderName(tree: readonly FolderNode[], id: string | null | undefined): string | null {
  return findFolder(tree, id)?.name ?? null;
}

export interface MoveOption {
  id: string;
  /** The name indented by two spaces per level. */
  name: string;
  depth: number;
}

/** Every folder, parents before children, children in server order. */
export function moveOptions(tree: readonly FolderNode[]): MoveOption[] {
  return [...walk(tree)].map(([node, depth]) => ({ id: node.id, name: `${"  ".repeat(depth)}${node.name}`, depth }));
}

/** The folders from the root down to `id`; empty when it is not in the tree. */
export function folderPath(tree: readonly FolderNode[], id: string | null | undefined): FolderNode[] {
  if (!id) return [];
  const search = (nodes: readonly FolderNode[], trail: FolderNode[]): FolderNode[] | null => {
    for (const node of nodes) {
      const here = [...trail, node];
      if (node.id === id) return here;
      const below = search(node.children, here);
      if (below) return below;
    }
    return null;
  };
  return search(tree, []) ?? [];
}

/** Root-level folders have depth 0; null when the folder is not in the tree. */
export function folderDepth(tree: readonly FolderNode[], id: string): number | null {
  const path = folderPath(tree, id);
  return path.length === 0 ? null : path.length - 1;
}

/** Whether `target` is the folder itself or lies anywhere below it. */
export function isSelfOrInside(tree: readonly FolderNode[], folderId: string, target: string | null): boolean {
  return target !== null && folderPath(tree, target).some((node) => node.id === folderId);
}

/** Levels below the folder: 0 for a leaf. */
export function subtreeHeight(node: FolderNode): number {
  return node.children.length === 0 ? 0 : 1 + Math.max(...node.children.map(subtreeHeight));
}

/** Creating inside `parentId` (null = root) stays within the plan's depth. */
export function canCreateIn(tree: readonly FolderNode[], parentId: string | null, plan: string | null | undefined): boolean {
  if (parentId === null) return true;
  const depth = folderDepth(tree, parentId);
  return depth !== null && depth < folderDepthLimit(plan);
}

export type FolderMoveCheck = "ok" | "invalid_target" | "too_deep" | "unchanged";

/** Whether folder `folderId` may move under `target` (null = root): depth(target) + 1 + height ≤ limit. */
export function checkFolderMove(
  tree: readonly FolderNode[],
  folderId: string,
  target: string | null,
  plan: string | null | undefined,
): FolderMoveCheck {
  const folder = findFolder(tree, folderId);
  if (!folder) return "invalid_target";
  if (isSelfOrInside(tree, folderId, target)) return "invalid_target";
  if (folder.parentId === target) return "unchanged";
  const targetDepth = target === null ? -1 : folderDepth(tree, target);
  if (targetDepth === null) return "invalid_target";
  return targetDepth + 1 + subtreeHeight(folder) <= folderDepthLimit(plan) ? "ok" : "too_deep";
}
